#pragma once

#include "platform/NowPlayingInfo.h"

#include <QList>

// Now-playing information the test sets; delivered at the next turn of the
// main queue, or held until released.
class FakeNowPlayingInfo : public platform::NowPlayingInfo {
public:
    void get(Handler handler) override;

    std::optional<Answer> answer;
    bool hold = false;
    int requests = 0;

    int heldCount() const { return static_cast<int>(held_.size()); }
    void releaseAll();

private:
    QList<Handler> held_;
};
