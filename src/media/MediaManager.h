#pragma once

#include "platform/Scheduler.h"

#include <QImage>
#include <QObject>
#include <QString>

#include <deque>
#include <memory>
#include <optional>

namespace platform {
class NowPlayingInfo;
class ScriptHost;
struct ScriptResult;
class ScriptValue;
}

// The single source of what is playing: polls the players once a second and
// sends them the player commands. Everything published is written on the main
// thread.
class MediaManager : public QObject {
    Q_OBJECT
public:
    // What a caller may hand the probe in place of the system's now-playing
    // information.
    struct MRFallback {
        QString title;
        QString artist;
        qint64 id = 0;
        double duration = 0;
        double pos = 0;
        double rate = 0;
    };

    MediaManager();
    ~MediaManager() override;

    QString trackName() const { return trackName_; }
    void setTrackName(const QString& value);
    QString artistName() const { return artistName_; }
    void setArtistName(const QString& value);
    bool isPlaying() const { return isPlaying_; }
    void setIsPlaying(bool value);
    std::optional<QImage> albumArt() const { return albumArt_; }
    void setAlbumArt(std::optional<QImage> value);
    double currentPosition() const { return currentPosition_; }
    void setCurrentPosition(double value);
    double trackDuration() const { return trackDuration_; }
    void setTrackDuration(double value);
    bool isLoved() const { return isLoved_; }
    void setIsLoved(bool value);

    void startPolling();
    void fetchTrackInfo();
    void fetchFromAppleScript(std::optional<MRFallback> mrFallback, bool useMediaRemoteFallback = false);
    void fetchArtwork();

    // Player commands. Each goes, in order, to the player whose track is shown.
    void togglePlayPause();
    void nextTrack();
    void previousTrack();
    void seek(double seconds);
    void toggleLoved();
    void revealTrack();
    void revealAlbum();
    void revealArtist();
    void addToLibrary();

    // The player the shown track came from (the host's address); empty when none.
    QString currentPlayer() const { return currentPlayer_; }

Q_SIGNALS:
    void changed();
    void trackNameChanged();
    void artistNameChanged();
    void isPlayingChanged();
    void albumArtChanged();
    void currentPositionChanged();
    void trackDurationChanged();
    void isLovedChanged();

private:
    struct Command {
        QString text;
        QString player;
        bool isSeek = false;
    };

    void pollTick();
    void probeAnswered(quint64 ticket, bool useMediaRemoteFallback, std::optional<MRFallback> fallback,
        const platform::ScriptResult& result);
    void publishProbe(quint64 ticket, const platform::ScriptValue& list, const QString& player);
    void nowPlayingAnswered(quint64 ticket, const QVariantMap& info, const QString& player);
    void publishFallback(quint64 ticket, const MRFallback& fallback);
    void publishNothingPlaying(quint64 ticket);
    void probeFinished();
    // False when a newer publication has already been applied.
    bool claimPublication(quint64 ticket);
    void markDirectWrite();
    // The shown track now comes from this player; another player's cover goes.
    void switchPlayer(const QString& player);
    void forgetArtwork();
    void decodeArtwork(quint64 artTicket, QByteArray bytes);

    void send(Command command);
    void sendNext();
    void runSimpleScript(const platform::ScriptResult& result);
    void refreshAfter(double seconds);

    void announce(void (MediaManager::*signal)());

    std::shared_ptr<platform::Scheduler> scheduler_;
    std::shared_ptr<platform::ScriptHost> scriptHost_;
    std::shared_ptr<platform::NowPlayingInfo> nowPlayingInfo_;
    // Guards callbacks that may outlive the service.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

    QString trackName_ = QStringLiteral("Not Playing");
    QString artistName_;
    bool isPlaying_ = false;
    std::optional<QImage> albumArt_;
    double currentPosition_ = 0.0;
    double trackDuration_ = 1.0;
    bool isLoved_ = false;

    platform::TimerHandle timer;
    qint64 lastTrackID = 0;
    QString currentPlayer_;

    // One probe at a time; a refresh asked for meanwhile runs when it ends.
    bool probeRunning_ = false;
    bool probeAgain_ = false;
    // Probes and direct writes take increasing tickets; an answer whose probe
    // started before the newest publication is stale.
    quint64 nextTicket_ = 0;
    quint64 publishedTicket_ = 0;
    // Each artwork fetch carries the ticket current when it started.
    quint64 artTicket_ = 0;

    std::deque<Command> commands_;
    bool commandRunning_ = false;
};
