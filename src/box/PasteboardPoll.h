#pragma once

#include "platform/Scheduler.h"

#include <QDateTime>

#include <functional>
#include <memory>
#include <optional>

namespace platform {
class Pasteboard;
}

// A check of the pasteboard every interval that sleeps while the pasteboard
// is still and wakes on its next change on the same grid of ticks: each
// change is seen at the tick an endless poll would have seen it, and at rest
// the poll costs nothing.
class PasteboardPoll {
public:
    // The check answers true once it has taken everything there is; until
    // then the ticks go on.
    PasteboardPoll(std::shared_ptr<platform::Pasteboard> pasteboard, double interval, std::function<bool()> check);
    ~PasteboardPoll();
    PasteboardPoll(const PasteboardPoll&) = delete;
    PasteboardPoll& operator=(const PasteboardPoll&) = delete;

private:
    void tick();
    void wake();

    std::shared_ptr<platform::Pasteboard> pasteboard_;
    double interval_;
    std::function<bool()> check_;
    qint64 originMs_;
    std::optional<platform::TimerHandle> timer_;
    int observer_;
};
