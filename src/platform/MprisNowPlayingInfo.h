#pragma once

#include "platform/MprisBus.h"
#include "platform/NowPlayingInfo.h"

namespace platform {

// The now-playing dictionary of the most relevant MPRIS player: playing
// before paused before stopped. Read off the main thread. Own it by a shared
// pointer: work in flight keeps it alive.
class MprisNowPlayingInfo : public NowPlayingInfo, public std::enable_shared_from_this<MprisNowPlayingInfo> {
public:
    MprisNowPlayingInfo(QDBusConnection connection, std::shared_ptr<Scheduler> scheduler,
        int timeoutMs = MprisBus::kDefaultTimeoutMs, std::shared_ptr<const MprisNames> names = nullptr);

    void get(Handler handler) override;

    // The answer, computed on the calling thread.
    std::optional<Answer> readNow() const;

private:
    MprisBus bus_;
    std::shared_ptr<Scheduler> scheduler_;
};

} // namespace platform
