/*
 * Answers the now-playing query from MPRIS. The players are read on a background thread, the most
 * relevant one is chosen, and its fields go into a map under the NowPlayingInfo keys. The handler
 * always runs through scheduler_->async, even when the name list already shows that no player
 * exists.
 */
#include "platform/MprisNowPlayingInfo.h"

namespace platform {

namespace {
// Lower ranks come first: playing is 0, paused is 1, anything else is 2.
int relevance(const MprisBus::Player& p)
{
    if (p.isPlaying())
        return 0;
    if (p.isPaused())
        return 1;
    return 2;
}
} // namespace

MprisNowPlayingInfo::MprisNowPlayingInfo(QDBusConnection connection, std::shared_ptr<Scheduler> scheduler,
    int timeoutMs, std::shared_ptr<const MprisNames> names)
    : bus_(std::move(connection), scheduler, timeoutMs, std::move(names)), scheduler_(std::move(scheduler))
{
}

void MprisNowPlayingInfo::get(Handler handler)
{
    if (bus_.surelyEmpty()) {
        scheduler_->async([handler = std::move(handler)]() { handler(std::nullopt); });
        return;
    }
    // shared_from_this keeps the object alive until the background read is done.
    scheduler_->background([self = shared_from_this(), handler = std::move(handler)]() mutable {
        std::optional<Answer> answer = self->readNow();
        self->scheduler_->async([answer = std::move(answer), handler = std::move(handler)]() { handler(answer); });
    });
}

std::optional<NowPlayingInfo::Answer> MprisNowPlayingInfo::readNow() const
{
    const QList<MprisBus::Player> players = bus_.players();
    const MprisBus::Player* best = nullptr;
    for (const auto& p : players) {
        if (p.kind == MprisBus::Kind::Proxy)
            continue;
        // Strict < keeps the first player of equal rank, and players come sorted by service name,
        // so ties go to the alphabetically first service.
        if (!best || relevance(p) < relevance(*best))
            best = &p;
    }
    if (!best)
        return std::nullopt;
    Answer answer;
    answer.player = best->service;
    QVariantMap& info = answer.info;
    // The title is set only when the player sent a string; the artist is always set, possibly
    // empty.
    if (!best->title.isNull())
        info.insert(kTitle, best->title);
    info.insert(kArtist, best->artist);
    // The rate is 0 unless the player is playing, so a paused track does not advance its elapsed
    // time.
    info.insert(kPlaybackRate, best->isPlaying() ? best->rate : 0.0);
    if (best->length > 0)
        info.insert(kDuration, best->length);
    info.insert(kElapsedTime, best->position);
    info.insert(kTimestamp, best->readAt);
    // Remote art would hold up the answer; only local art comes along.
    if (!best->artUrl.isEmpty()) {
        // Passing true limits art to local sources.
        const QByteArray art = MprisBus::readArt(best->artUrl, true);
        if (!art.isEmpty())
            info.insert(kArtworkData, art);
    }
    return answer;
}

} // namespace platform
