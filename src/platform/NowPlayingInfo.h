#pragma once

#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace platform {

// The system's now-playing information: one dictionary about the most
// relevant player, under the keys below.
class NowPlayingInfo {
public:
    struct Answer {
        QVariantMap info;
        // The player the dictionary describes, addressed as ScriptHost addresses it.
        QString player;
    };
    // Runs on the main thread, exactly once, after get() has returned; none
    // when nothing plays.
    using Handler = std::function<void(std::optional<Answer>)>;

    static inline const QString kTitle = QStringLiteral("kMRMediaRemoteNowPlayingInfoTitle");
    static inline const QString kArtist = QStringLiteral("kMRMediaRemoteNowPlayingInfoArtist");
    static inline const QString kPlaybackRate = QStringLiteral("kMRMediaRemoteNowPlayingInfoPlaybackRate");
    static inline const QString kDuration = QStringLiteral("kMRMediaRemoteNowPlayingInfoDuration");
    static inline const QString kElapsedTime = QStringLiteral("kMRMediaRemoteNowPlayingInfoElapsedTime");
    static inline const QString kTimestamp = QStringLiteral("kMRMediaRemoteNowPlayingInfoTimestamp");
    static inline const QString kArtworkData = QStringLiteral("kMRMediaRemoteNowPlayingInfoArtworkData");

    virtual ~NowPlayingInfo() = default;
    virtual void get(Handler handler) = 0;
};

} // namespace platform
