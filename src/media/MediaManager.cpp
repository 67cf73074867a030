/*
 * Publishes what is playing, driven by a one-second poll. Each probe takes a ticket and runs the
 * probe script; probeAnswered publishes its list, the system's now-playing information, a caller's
 * fallback, or "not playing", and every publication first wins claimPublication so stale answers
 * are dropped. Artwork is fetched or decoded separately and guarded by artTicket_. Player commands
 * queue and run one at a time, and the shared alive_ flag lets late callbacks return harmlessly
 * after destruction.
 */
#include "media/MediaManager.h"

#include "platform/Log.h"
#include "platform/MusicScripts.h"
#include "platform/NowPlayingInfo.h"
#include "platform/Platform.h"
#include "platform/ScriptHost.h"
#include "platform/VariantValues.h"

#include <cmath>

namespace {

const QString kNotPlaying = QStringLiteral("Not Playing");

// Players report garbage now and then; a position is never NaN or negative.
double sanePosition(double seconds)
{
    return std::isfinite(seconds) && seconds > 0 ? seconds : 0.0;
}

double saneDuration(double seconds)
{
    // Falls back to 1, not 0, matching the initial trackDuration_ and the "not playing" state.
    return std::isfinite(seconds) && seconds > 0 ? seconds : 1.0;
}

} // namespace

MediaManager::MediaManager()
    : scheduler_(platform::shared<platform::Scheduler>())
    , scriptHost_(platform::shared<platform::ScriptHost>())
    , nowPlayingInfo_(platform::shared<platform::NowPlayingInfo>())
{
}

// Clearing the shared flag makes every callback still holding a copy return without touching this
// object.
MediaManager::~MediaManager()
{
    *alive_ = false;
    timer.cancel();
}

// Emits the specific signal, then the general changed; setters announce even an unchanged value,
// so one publication emits changed several times.
void MediaManager::announce(void (MediaManager::*signal)())
{
    Q_EMIT(this->*signal)();
    Q_EMIT changed();
}

void MediaManager::setTrackName(const QString& value)
{
    trackName_ = value;
    announce(&MediaManager::trackNameChanged);
}

void MediaManager::setArtistName(const QString& value)
{
    artistName_ = value;
    announce(&MediaManager::artistNameChanged);
}

void MediaManager::setIsPlaying(bool value)
{
    isPlaying_ = value;
    announce(&MediaManager::isPlayingChanged);
}

void MediaManager::setAlbumArt(std::optional<QImage> value)
{
    albumArt_ = std::move(value);
    announce(&MediaManager::albumArtChanged);
}

void MediaManager::setCurrentPosition(double value)
{
    currentPosition_ = value;
    announce(&MediaManager::currentPositionChanged);
}

void MediaManager::setTrackDuration(double value)
{
    trackDuration_ = value;
    announce(&MediaManager::trackDurationChanged);
}

void MediaManager::setIsLoved(bool value)
{
    isLoved_ = value;
    announce(&MediaManager::isLovedChanged);
}

// --- Polling ---------------------------------------------------------------

void MediaManager::startPolling()
{
    // Probes once at once, then every second; the timer callback holds its own copy of the alive
    // flag.
    fetchTrackInfo();
    timer = scheduler_->every(1.0, [this, alive = alive_]() {
        if (*alive)
            pollTick();
    });
}

void MediaManager::pollTick()
{
    // A slow player must not pile probes up: the tick is simply skipped.
    if (probeRunning_)
        return;
    fetchTrackInfo();
}

void MediaManager::fetchTrackInfo()
{
    // A plain refresh passes no fallback but asks the system's now-playing information when the
    // probe finds nothing.
    fetchFromAppleScript(std::nullopt, true);
}

void MediaManager::fetchFromAppleScript(std::optional<MRFallback> mrFallback, bool useMediaRemoteFallback)
{
    if (probeRunning_) {
        // A command's refresh must see the player after the command.
        probeAgain_ = true;
        return;
    }
    probeRunning_ = true;
    // The ticket is taken when the probe starts, not when it answers, so ordering reflects what
    // the player was asked and when.
    const quint64 ticket = ++nextTicket_;
    scriptHost_->run(platform::scripts::nowPlayingProbe(), QString(),
        [this, alive = alive_, ticket, useMediaRemoteFallback, mrFallback](platform::ScriptResult result) {
            if (*alive)
                probeAnswered(ticket, useMediaRemoteFallback, mrFallback, result);
        });
}

void MediaManager::probeAnswered(quint64 ticket, bool useMediaRemoteFallback, std::optional<MRFallback> fallback,
    const platform::ScriptResult& result)
{
    // A usable answer needs at least six items, indexed from 1 as used here, and a third item of
    // "playing" or "paused"; a stopped player falls through to the fallbacks.
    const bool found = result.value && !result.error && result.value->numberOfItems() >= 6 && [&] {
        const QString state = result.value->item(3)->stringValue().value_or(QString());
        return state == QLatin1String("playing") || state == QLatin1String("paused");
    }();
    if (found) {
        publishProbe(ticket, *result.value, result.player);
        probeFinished();
        return;
    }
    if (useMediaRemoteFallback) {
        // The probe counts as running until this answer arrives, so polls meanwhile are skipped;
        // the caller's fallback is not consulted on this path.
        nowPlayingInfo_->get([this, alive = alive_, ticket](std::optional<platform::NowPlayingInfo::Answer> answer) {
            if (!*alive)
                return;
            const QVariant title = answer ? answer->info.value(platform::NowPlayingInfo::kTitle) : QVariant();
            if (title.typeId() == QMetaType::QString && !title.toString().isEmpty())
                nowPlayingAnswered(ticket, answer->info, answer->player);
            else
                publishNothingPlaying(ticket);
            probeFinished();
        });
        return;
    }
    if (fallback)
        publishFallback(ticket, *fallback);
    else
        publishNothingPlaying(ticket);
    probeFinished();
}

void MediaManager::probeFinished()
{
    probeRunning_ = false;
    // Several refreshes asked for during one probe collapse into a single follow-up probe.
    if (probeAgain_) {
        probeAgain_ = false;
        fetchTrackInfo();
    }
}

// Equal tickets pass; only older ones lose. Example: a probe takes ticket 3, a seek then writes
// directly with ticket 4; the probe's answer arrives, 3 < 4, and it is dropped, so the seek's
// position is not overwritten by pre-seek state.
bool MediaManager::claimPublication(quint64 ticket)
{
    if (ticket < publishedTicket_)
        return false;
    publishedTicket_ = ticket;
    return true;
}

void MediaManager::markDirectWrite()
{
    publishedTicket_ = ++nextTicket_;
}

void MediaManager::publishProbe(quint64 ticket, const platform::ScriptValue& list, const QString& player)
{
    if (!claimPublication(ticket))
        return;
    // A missing item reads as an empty value, so short lists yield empty strings and zero numbers.
    auto item = [&](int index) { return list.item(index).value_or(platform::ScriptValue()); };
    const QString name = item(1).stringValue().value_or(QString());
    const bool playing = item(3).stringValue() == QStringLiteral("playing");
    const qint64 id = item(6).int32Value();
    // The loved flag is read only when a seventh item exists; otherwise it is false.
    const bool loved = list.numberOfItems() >= 7 && item(7).booleanValue();

    // Switching first clears a different player's cover and track id before the new track's fields
    // go out.
    switchPlayer(player);
    setTrackName(name.isEmpty() ? kNotPlaying : name);
    setArtistName(item(2).stringValue().value_or(QString()));
    setIsPlaying(playing);
    setCurrentPosition(sanePosition(item(4).doubleValue()));
    setTrackDuration(saneDuration(item(5).doubleValue()));
    setIsLoved(loved);
    // Artwork is asked for only when the track id changes; after switchPlayer reset the id to 0,
    // any nonzero id counts as new. Id 0 clears the art instead.
    if (id != lastTrackID) {
        lastTrackID = id;
        if (id != 0) {
            fetchArtwork();
        } else {
            forgetArtwork();
            setAlbumArt(std::nullopt);
        }
    }
}

void MediaManager::nowPlayingAnswered(quint64 ticket, const QVariantMap& info, const QString& player)
{
    using Info = platform::NowPlayingInfo;
    if (!claimPublication(ticket))
        return;
    const QVariant artist = info.value(Info::kArtist);
    double rate = platform::finiteNumber(info.value(Info::kPlaybackRate)).value_or(0.0);
    if (!std::isfinite(rate))
        rate = 0.0;
    const double elapsed = platform::finiteNumber(info.value(Info::kElapsedTime)).value_or(0.0);
    const QVariant stamp = info.value(Info::kTimestamp);
    const QDateTime now = scheduler_->now();
    const QDateTime validAt = stamp.typeId() == QMetaType::QDateTime && stamp.toDateTime().isValid()
        ? stamp.toDateTime()
        : now;
    // Extrapolates the reported elapsed time by the seconds between the stamp and now, times the
    // rate; 40 s reported 2.5 s ago at rate 1 gives 42.5. A missing or invalid stamp counts as
    // now, adding nothing, and rate 0 leaves elapsed as it is.
    const double position = elapsed + platform::secondsBetween(validAt, now) * rate;

    switchPlayer(player);
    setTrackName(info.value(Info::kTitle).toString());
    setArtistName(artist.typeId() == QMetaType::QString ? artist.toString() : QString());
    setIsPlaying(rate > 0);
    setTrackDuration(saneDuration(platform::finiteNumber(info.value(Info::kDuration)).value_or(1.0)));
    setCurrentPosition(sanePosition(position));
    setIsLoved(false);
    const QVariant art = info.value(Info::kArtworkData);
    // Only supplied artwork data replaces the art; forgetting first drops any older fetch or
    // decode still in flight, and the decode carries the new art ticket.
    if (art.typeId() == QMetaType::QByteArray) {
        forgetArtwork();
        decodeArtwork(artTicket_, art.toByteArray());
    }
    // Resetting the id makes the next probe with a real id fetch artwork.
    lastTrackID = 0;
}

// Always publishes as paused, with no player and no art.
void MediaManager::publishFallback(quint64 ticket, const MRFallback& fallback)
{
    if (!claimPublication(ticket))
        return;
    currentPlayer_.clear();
    setTrackName(fallback.title);
    setArtistName(fallback.artist);
    setIsPlaying(false);
    setCurrentPosition(fallback.pos);
    setTrackDuration(fallback.duration);
    setIsLoved(false);
    forgetArtwork();
    setAlbumArt(std::nullopt);
    lastTrackID = 0;
}

// Restores the same values the fields start with.
void MediaManager::publishNothingPlaying(quint64 ticket)
{
    if (!claimPublication(ticket))
        return;
    currentPlayer_.clear();
    setTrackName(kNotPlaying);
    setArtistName(QString());
    setIsPlaying(false);
    setCurrentPosition(0.0);
    setTrackDuration(1.0);
    setIsLoved(false);
    forgetArtwork();
    setAlbumArt(std::nullopt);
    lastTrackID = 0;
}

// --- Artwork ---------------------------------------------------------------

void MediaManager::switchPlayer(const QString& player)
{
    if (player == currentPlayer_)
        return;
    currentPlayer_ = player;
    // Never one player's cover on another's track: the placeholder until the
    // new player's own arrives, asked for whatever its track's id.
    lastTrackID = 0;
    forgetArtwork();
    if (albumArt_)
        setAlbumArt(std::nullopt);
}

void MediaManager::forgetArtwork()
{
    // Any fetch or decode holding an older art ticket is discarded on arrival.
    ++artTicket_;
}

void MediaManager::fetchArtwork()
{
    // The art belongs to this track of this player; anything that arrives
    // after the track changed is dropped.
    const quint64 mine = ++artTicket_;
    const qint64 trackID = lastTrackID;
    scriptHost_->run(platform::scripts::artwork(), currentPlayer_,
        [this, alive = alive_, mine, trackID](platform::ScriptResult result) {
            // Dropped if the object is gone, a newer artwork request started, or the track changed
            // meanwhile.
            if (!*alive || mine != artTicket_ || trackID != lastTrackID)
                return;
            // An error or empty data shows the placeholder.
            const QByteArray bytes = !result.error && result.value ? result.value->data() : QByteArray();
            if (bytes.isEmpty())
                setAlbumArt(std::nullopt);
            else
                decodeArtwork(mine, bytes);
        });
}

void MediaManager::decodeArtwork(quint64 artTicket, QByteArray bytes)
{
    // Decoding runs off the main thread; the result is posted back through the scheduler and
    // re-checked there against alive and the art ticket, so only the latest request lands.
    // Undecodable data yields a null image and publishes no art.
    scheduler_->background([this, alive = alive_, scheduler = scheduler_, artTicket, bytes = std::move(bytes)]() {
        QImage image = QImage::fromData(bytes);
        scheduler->async([this, alive, artTicket, image = std::move(image)]() {
            if (!*alive || artTicket != artTicket_)
                return;
            setAlbumArt(image.isNull() ? std::nullopt : std::optional<QImage>(image));
        });
    });
}

// --- Commands --------------------------------------------------------------

void MediaManager::send(Command command)
{
    // A slider drag sends a stream of seeks; only the latest still waiting matters.
    if (command.isSeek && !commands_.empty() && commands_.back().isSeek)
        commands_.back() = std::move(command);
    else
        commands_.push_back(std::move(command));
    // Starts at once when idle; otherwise the queued command goes after the running one finishes.
    // Only a seek still waiting is replaced, never one already sent.
    sendNext();
}

void MediaManager::sendNext()
{
    if (commandRunning_ || commands_.empty())
        return;
    Command command = std::move(commands_.front());
    commands_.pop_front();
    commandRunning_ = true;
    // The next command starts only from this callback, keeping commands strictly in order.
    scriptHost_->run(command.text, command.player, [this, alive = alive_](platform::ScriptResult result) {
        if (!*alive)
            return;
        runSimpleScript(result);
        // Cleared even after an error, so one failing command does not stall the queue.
        commandRunning_ = false;
        sendNext();
    });
}

void MediaManager::runSimpleScript(const platform::ScriptResult& result)
{
    // Success needs nothing; errors are only logged.
    if (!result.error)
        return;
    platform::log(QStringLiteral("MediaManager Script Error: ") + platform::describeErrorInfo(*result.error));
    if (result.errorNumber() == -1743)
        platform::log(QStringLiteral("⚠️ PERMISSION DENIED: Please allow ZORIM to control Music in System Settings > "
                                     "Privacy & Security > Automation."));
}

void MediaManager::refreshAfter(double seconds)
{
    // A refresh landing while a probe runs becomes that probe's follow-up.
    scheduler_->after(seconds, [this, alive = alive_]() {
        if (*alive)
            fetchTrackInfo();
    });
}

void MediaManager::togglePlayPause()
{
    send({platform::scripts::playPause(), currentPlayer_});
    // Re-reads the player half a second later to show the command's effect.
    refreshAfter(0.5);
}

void MediaManager::nextTrack()
{
    send({platform::scripts::nextTrack(), currentPlayer_});
    refreshAfter(0.5);
}

void MediaManager::previousTrack()
{
    send({platform::scripts::previousTrack(), currentPlayer_});
    refreshAfter(0.5);
}

void MediaManager::seek(double seconds)
{
    if (!std::isfinite(seconds)) {
        platform::log(QStringLiteral("MediaManager: seek ignored, the position is not a number"));
        return;
    }
    // The target is appended to the seek script's text; the position is then shown at once, and
    // the direct write makes any probe started earlier lose.
    send({platform::scripts::seekHead() + platform::numberText(seconds), currentPlayer_, true});
    markDirectWrite();
    setCurrentPosition(seconds);
}

void MediaManager::toggleLoved()
{
    platform::log(QStringLiteral("MediaManager: toggleLoved called"));
    // The new flag is shown before the player confirms; the refresh 1.5 s later reads back the
    // player's actual state.
    const bool loved = !isLoved_;
    markDirectWrite();
    setIsLoved(loved);
    send({platform::scripts::love(loved), currentPlayer_});
    refreshAfter(1.5);
}

void MediaManager::revealTrack()
{
    platform::log(QStringLiteral("MediaManager: revealTrack called"));
    // Reveal and library commands change nothing shown, so no refresh follows.
    send({platform::scripts::revealTrack(), currentPlayer_});
}

void MediaManager::revealAlbum()
{
    platform::log(QStringLiteral("MediaManager: revealAlbum called"));
    send({platform::scripts::revealAlbum(), currentPlayer_});
}

void MediaManager::revealArtist()
{
    platform::log(QStringLiteral("MediaManager: revealArtist called"));
    send({platform::scripts::revealArtist(), currentPlayer_});
}

void MediaManager::addToLibrary()
{
    platform::log(QStringLiteral("MediaManager: addToLibrary called"));
    send({platform::scripts::addToLibrary(), currentPlayer_});
}
