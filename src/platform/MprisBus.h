#pragma once

#include "platform/Scheduler.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDateTime>
#include <QList>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

namespace platform {

class MprisNames;

// What the MPRIS media players on a D-Bus connection publish, read with
// bounded calls. Every call may block up to the timeout, so callers run it
// off the main thread.
class MprisBus {
public:
    enum class Kind { Music, Spotify, Chrome, OtherBrowser, Proxy };

    struct Player {
        QString service;
        Kind kind = Kind::Music;
        // "Playing", "Paused" or "Stopped" as the player says; empty when unreadable.
        QString status;
        QString title;
        QString artist; // the artists joined with ", "
        // Seconds, never negative or NaN; 0 when unknown.
        double position = 0;
        double length = 0;
        double rate = 1.0;
        // A valid object path, or empty.
        QString trackId;
        // The track's own location (xesam:url) and its artwork's.
        QString url;
        QString artUrl;
        // When the position was read.
        QDateTime readAt;

        bool isPlaying() const { return status == QLatin1String("Playing"); }
        bool isPaused() const { return status == QLatin1String("Paused"); }
        // A number for the track that differs between tracks and players; 0
        // for none. Players reuse track ids (by playlist position), so the
        // track's location, title and art count too.
        qint32 trackNumber() const;
    };

    static inline const QString kPrefix = QStringLiteral("org.mpris.MediaPlayer2.");
    static constexpr int kDefaultTimeoutMs = 500;
    static constexpr qint64 kMaxArtBytes = 10 * 1024 * 1024;

    // With names, the players' names come from them instead of a call each time.
    MprisBus(QDBusConnection connection, std::shared_ptr<Scheduler> scheduler, int timeoutMs = kDefaultTimeoutMs,
        std::shared_ptr<const MprisNames> names = nullptr);

    static Kind kindOf(const QString& service);

    // Every player on the bus, sorted by service name; players that do not
    // answer in time are left out.
    QList<Player> players() const;
    std::optional<Player> player(const QString& service) const;

    // Calls a method of the player; an error when it failed or timed out.
    std::optional<QDBusError> call(const QString& service, const QString& interface, const QString& method,
        const QVariantList& arguments = {}) const;

    // The bytes behind an art URL: file: and data: read directly, http(s)
    // fetched within 2 seconds; empty when missing, too large or unreadable.
    static QByteArray readArt(const QString& url, bool localOnly = false);

    int timeoutMs() const { return timeoutMs_; }

    // True when the names say no player is on the bus: players() asks no one.
    bool surelyEmpty() const;

private:
    QStringList services() const;
    Player parse(const QString& service, const QVariantMap& properties) const;

    QDBusConnection connection_;
    std::shared_ptr<Scheduler> scheduler_;
    int timeoutMs_;
    std::shared_ptr<const MprisNames> names_;
};

} // namespace platform
