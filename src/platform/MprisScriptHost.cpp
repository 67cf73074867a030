#include "platform/MprisScriptHost.h"

#include "platform/MusicScripts.h"

#include <QDBusObjectPath>

#include <cmath>

namespace platform {

namespace {

const QString kPlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString kRootInterface = QStringLiteral("org.mpris.MediaPlayer2");

// The platform's error numbers, so the service's own failure paths run.
constexpr int kSyntaxError = -2740;
constexpr int kNotRunning = -600;
constexpr int kTimedOut = -1712;
constexpr int kNotAllowed = -1743;
constexpr int kNotUnderstood = -1708;
constexpr int kNoSuchObject = -1728;
constexpr int kFailed = -10000;

ScriptResult fromDBusError(const QDBusError& error, const QString& player)
{
    int number = kFailed;
    switch (error.type()) {
    case QDBusError::ServiceUnknown:
        number = kNotRunning;
        break;
    case QDBusError::NoReply:
    case QDBusError::Timeout:
    case QDBusError::TimedOut:
        number = kTimedOut;
        break;
    case QDBusError::AccessDenied:
        number = kNotAllowed;
        break;
    case QDBusError::UnknownMethod:
    case QDBusError::UnknownInterface:
    case QDBusError::UnknownObject:
    case QDBusError::NotSupported:
        number = kNotUnderstood;
        break;
    default:
        break;
    }
    return ScriptResult::failure(number, (error.name() + QStringLiteral(": ") + error.message()).left(300), player);
}

bool isMediaTitle(const QString& title)
{
    static const QStringList words = {QStringLiteral("YouTube"), QStringLiteral("Spotify"),
        QStringLiteral("SoundCloud"), QStringLiteral("Netflix"), QStringLiteral("Twitch"), QStringLiteral("Vimeo")};
    for (const QString& word : words) {
        if (title.contains(word, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

ScriptValue items(const QString& name, const QString& artist, const QString& state, double position, double length,
    qint32 id, const QString& source)
{
    using V = ScriptValue;
    return V::list({V::text(name), V::text(artist), V::text(state), V::number(position), V::number(length),
        V::number(id), V::boolean(false), V::text(source)});
}

// The first playing player of the kind, else the first paused one.
const MprisBus::Player* active(const QList<MprisBus::Player>& players, MprisBus::Kind kind)
{
    const MprisBus::Player* paused = nullptr;
    for (const auto& p : players) {
        if (p.kind != kind)
            continue;
        if (p.isPlaying())
            return &p;
        if (p.isPaused() && !paused)
            paused = &p;
    }
    return paused;
}

} // namespace

MprisScriptHost::MprisScriptHost(QDBusConnection connection, std::shared_ptr<Scheduler> scheduler, int timeoutMs,
    std::shared_ptr<const MprisNames> names)
    : bus_(std::move(connection), scheduler, timeoutMs, std::move(names)), scheduler_(std::move(scheduler))
{
}

void MprisScriptHost::run(const QString& source, const QString& player, Completion done)
{
    // With no player on the bus the probe asks no one: no worker needs to wake.
    if (source == scripts::nowPlayingProbe() && bus_.surelyEmpty()) {
        scheduler_->async([result = probe(), done = std::move(done)]() { done(result); });
        return;
    }
    scheduler_->background([self = shared_from_this(), source, player, done = std::move(done), scheduler = scheduler_]() mutable {
        ScriptResult result = self->runNow(source, player);
        scheduler->async([result = std::move(result), done = std::move(done)]() { done(result); });
    });
}

ScriptResult MprisScriptHost::runNow(const QString& source, const QString& player) const
{
    if (source == scripts::nowPlayingProbe())
        return probe();
    if (source == scripts::artwork())
        return artwork(player);
    if (source == scripts::playPause())
        return command(player, kPlayerInterface, QStringLiteral("PlayPause"));
    if (source == scripts::nextTrack())
        return command(player, kPlayerInterface, QStringLiteral("Next"));
    if (source == scripts::previousTrack())
        return command(player, kPlayerInterface, QStringLiteral("Previous"));
    if (source.startsWith(scripts::seekHead()))
        return seek(player, source.mid(scripts::seekHead().size()));
    if (source == scripts::revealTrack() || source == scripts::revealAlbum() || source == scripts::revealArtist())
        return command(player, kRootInterface, QStringLiteral("Raise"));
    if (source == scripts::love(true) || source == scripts::love(false) || source == scripts::addToLibrary())
        return ScriptResult::failure(kNotUnderstood,
            QStringLiteral("The player doesn't understand the message: MPRIS has no loved flag or library."), player);
    return ScriptResult::failure(kSyntaxError, QStringLiteral("This host runs only the now-playing texts."));
}

ScriptResult MprisScriptHost::probe() const
{
    const QList<MprisBus::Player> players = bus_.players();
    ScriptResult result;
    auto answer = [&](const MprisBus::Player& p, const QString& source) {
        result.value = items(p.title, p.artist, p.status.toLower(), p.position, p.length, p.trackNumber(), source);
        result.player = p.service;
        return result;
    };
    if (const auto* music = active(players, MprisBus::Kind::Music))
        return answer(*music, QStringLiteral("Music"));
    if (const auto* spotify = active(players, MprisBus::Kind::Spotify))
        return answer(*spotify, QStringLiteral("Spotify"));
    for (const auto& p : players) {
        if (p.kind == MprisBus::Kind::Chrome && isMediaTitle(p.title)) {
            // A browser tab always counts as playing, at 0 of 1 second, without an id.
            result.value = items(p.title, QStringLiteral("Chrome"), QStringLiteral("playing"), 0, 1, 0,
                QStringLiteral("Chrome"));
            result.player = p.service;
            return result;
        }
    }
    result.value = items(QString(), QString(), QStringLiteral("stopped"), 0, 0, 0, QString());
    return result;
}

QString MprisScriptHost::target(const QString& player) const
{
    if (!player.isEmpty())
        return player;
    const QList<MprisBus::Player> players = bus_.players();
    if (const auto* music = active(players, MprisBus::Kind::Music))
        return music->service;
    for (const auto& p : players) {
        if (p.kind == MprisBus::Kind::Music)
            return p.service;
    }
    return {};
}

ScriptResult MprisScriptHost::artwork(const QString& player) const
{
    ScriptResult result;
    result.value = ScriptValue::text(QString());
    const QString service = target(player);
    if (service.isEmpty())
        return result;
    result.player = service;
    const std::optional<MprisBus::Player> p = bus_.player(service);
    if (!p || p->artUrl.isEmpty())
        return result;
    const QByteArray bytes = MprisBus::readArt(p->artUrl);
    if (!bytes.isEmpty())
        result.value = ScriptValue::data(bytes);
    return result;
}

ScriptResult MprisScriptHost::command(const QString& player, const QString& interface, const QString& method) const
{
    const QString service = target(player);
    if (service.isEmpty())
        return ScriptResult::failure(kNotRunning, QStringLiteral("No media player is running."));
    if (const auto error = bus_.call(service, interface, method))
        return fromDBusError(*error, service);
    ScriptResult result;
    result.player = service;
    return result;
}

ScriptResult MprisScriptHost::seek(const QString& player, const QString& secondsText) const
{
    bool ok = false;
    const double seconds = secondsText.toDouble(&ok);
    if (!ok || !std::isfinite(seconds) || seconds < 0 || seconds > 1e12)
        return ScriptResult::failure(kSyntaxError, QStringLiteral("The position is not a number of seconds."));
    const QString service = target(player);
    if (service.isEmpty())
        return ScriptResult::failure(kNotRunning, QStringLiteral("No media player is running."));
    const std::optional<MprisBus::Player> p = bus_.player(service);
    if (!p)
        return ScriptResult::failure(kNotRunning, QStringLiteral("The player did not answer."), service);
    if (p->trackId.isEmpty())
        return ScriptResult::failure(kNoSuchObject, QStringLiteral("The player names no current track."), service);
    const auto position = static_cast<qint64>(std::llround(seconds * 1e6));
    if (const auto error = bus_.call(service, kPlayerInterface, QStringLiteral("SetPosition"),
            {QVariant::fromValue(QDBusObjectPath(p->trackId)), QVariant::fromValue(position)}))
        return fromDBusError(*error, service);
    ScriptResult result;
    result.player = service;
    return result;
}

} // namespace platform
