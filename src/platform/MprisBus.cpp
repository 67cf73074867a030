/*
 * Reads what MPRIS media players publish on a D-Bus connection and turns it into Player records.
 * Service names come from a shared MprisNames list once it has answered; otherwise they come from
 * a blocking ListNames call, filtered to the MPRIS prefix. players() then sends one GetAll per
 * service at once and parses each reply. The converters at the top accept only the expected types
 * and treat anything else as absent, so a misbehaving player yields empty fields rather than a
 * failure. readArt loads artwork from data:, file or http(s) URLs, each capped at kMaxArtBytes.
 */
#include "platform/MprisBus.h"

#include "platform/MprisNames.h"
#include "platform/VariantValues.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

const QString kDBusService = QStringLiteral("org.freedesktop.DBus");
const QString kPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString kPlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString kPropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kNoTrack = QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack");

// Values arrive as the peer chose to marshal them; anything else reads as absent.
QVariant unwrap(QVariant value)
{
    // Peels off every QDBusVariant layer, so a value wrapped twice still reads as its inner value.
    while (value.canConvert<QDBusVariant>() && value.typeId() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value;
}

QVariantMap toMap(const QVariant& raw)
{
    const QVariant value = unwrap(raw);
    // The map may arrive already demarshalled or as a raw QDBusArgument; the latter is read only
    // when it is an a{sv} map, so any other shape yields an empty map.
    if (value.typeId() == QMetaType::QVariantMap)
        return value.toMap();
    if (value.typeId() != qMetaTypeId<QDBusArgument>())
        return {};
    const auto arg = value.value<QDBusArgument>();
    if (arg.currentType() != QDBusArgument::MapType || arg.currentSignature() != QLatin1String("a{sv}"))
        return {};
    QVariantMap map;
    arg >> map;
    return map;
}

std::optional<double> toNumber(const QVariant& raw)
{
    return finiteNumber(unwrap(raw));
}

QString toText(const QVariant& raw)
{
    const QVariant value = unwrap(raw);
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

QStringList toTextList(const QVariant& raw)
{
    const QVariant value = unwrap(raw);
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList();
    // A lone string counts as a one-element list, so an artist sent as "A" gives {"A"}.
    if (value.typeId() == QMetaType::QString)
        return {value.toString()};
    if (value.typeId() == qMetaTypeId<QDBusArgument>()) {
        const auto arg = value.value<QDBusArgument>();
        if (arg.currentSignature() == QLatin1String("as")) {
            QStringList list;
            arg >> list;
            return list;
        }
    }
    return {};
}

// Checks object path syntax: either "/" alone, or elements of ASCII letters, digits and
// underscores, each after a single slash, with no trailing slash. "/a/b" passes; "/a//b" and "/a/"
// do not.
bool isObjectPath(const QString& path)
{
    if (path == QLatin1String("/"))
        return true;
    if (!path.startsWith(QLatin1Char('/')) || path.endsWith(QLatin1Char('/')))
        return false;
    // Starts true because index 0 is the leading slash, so a slash right after it, as in "//a", is
    // refused.
    bool previousSlash = true;
    for (int i = 1; i < path.size(); ++i) {
        const QChar c = path.at(i);
        if (c == QLatin1Char('/')) {
            if (previousSlash)
                return false;
            previousSlash = true;
            continue;
        }
        previousSlash = false;
        const ushort u = c.unicode();
        const bool ok = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_';
        if (!ok)
            return false;
    }
    return true;
}

QString toTrackId(const QVariant& raw)
{
    const QVariant value = unwrap(raw);
    QString path;
    if (value.typeId() == qMetaTypeId<QDBusObjectPath>())
        path = value.value<QDBusObjectPath>().path();
    else if (value.typeId() == QMetaType::QString)
        path = value.toString();
    // The NoTrack path means no current track, so it becomes empty just like an invalid path.
    return isObjectPath(path) && path != kNoTrack ? path : QString();
}

double seconds(std::optional<double> microseconds)
{
    // Converts microseconds to seconds: 2500000 gives 2.5, and absent, zero or negative values
    // give 0.
    return microseconds && *microseconds > 0 ? *microseconds / 1e6 : 0.0;
}

QByteArray readFile(const QString& path)
{
    // Only regular files: a pipe or a device could block the reader forever.
    if (!QFileInfo(path).isFile())
        return {};
    QFile file(path);
    // The size check refuses large files before reading; reading one byte past the cap still
    // catches a file that grew after the check.
    if (!file.open(QIODevice::ReadOnly) || file.size() > MprisBus::kMaxArtBytes)
        return {};
    QByteArray bytes = file.read(MprisBus::kMaxArtBytes + 1);
    return bytes.size() > MprisBus::kMaxArtBytes ? QByteArray() : bytes;
}

QByteArray readDataUrl(const QString& url)
{
    // Refuses an oversized URL before any decoding work.
    if (url.size() > MprisBus::kMaxArtBytes * 2)
        return {};
    const qsizetype comma = url.indexOf(QLatin1Char(','));
    if (comma < 0)
        return {};
    // Skips the five characters of "data:", which the caller has checked, up to the comma, so
    // "data:image/png;base64,..." gives the header "image/png;base64".
    const QString header = url.mid(5, comma - 5);
    const QByteArray payload = url.mid(comma + 1).toLatin1();
    // Base64 payloads are percent-decoded first, since the URL may escape base64 characters.
    QByteArray bytes = header.endsWith(QLatin1String(";base64"))
        ? QByteArray::fromBase64(QByteArray::fromPercentEncoding(payload))
        : QByteArray::fromPercentEncoding(payload);
    return bytes.size() > MprisBus::kMaxArtBytes ? QByteArray() : bytes;
}

QByteArray fetch(const QUrl& url)
{
    // A fresh network manager and a local event loop make the fetch synchronous on the calling
    // thread.
    QNetworkAccessManager network;
    QNetworkRequest request(url);
    // Follows redirects except those to a less secure scheme, and aborts when no data arrives for
    // 2 seconds.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(2000);
    QNetworkReply* reply = network.get(request);
    QEventLoop loop;
    QByteArray bytes;
    bool tooLarge = false;
    // Bytes are gathered as they arrive, and the transfer is aborted as soon as they pass the cap
    // rather than after the whole body.
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, [&]() {
        bytes += reply->readAll();
        if (bytes.size() > MprisBus::kMaxArtBytes) {
            tooLarge = true;
            reply->abort();
        }
    });
    // An abort also emits finished, so every way out of the fetch ends the loop.
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // The whole fetch, not only each wait for data, ends after 2 seconds.
    QTimer::singleShot(2000, &loop, [reply]() { reply->abort(); });
    // The loop is entered only while the reply is still running, since a reply that has already
    // finished would not quit it.
    if (!reply->isFinished())
        loop.exec();
    // Collects whatever arrived after the last readyRead.
    bytes += reply->readAll();
    const bool ok = reply->error() == QNetworkReply::NoError && !tooLarge && bytes.size() <= MprisBus::kMaxArtBytes;
    delete reply;
    return ok ? bytes : QByteArray();
}

} // namespace

qint32 MprisBus::Player::trackNumber() const
{
    // A player with no id, location or art names no track, which reads as 0.
    if (trackId.isEmpty() && url.isEmpty() && artUrl.isEmpty())
        return 0;
    // FNV-1a over player and track, so the same path of two players differs.
    quint32 hash = 2166136261u;
    const QChar gap = QLatin1Char('\n');
    // The newline gaps keep the fields apart, so trackId "ab" with url "c" hashes differently from
    // "a" with "bc".
    for (const QChar c : service + gap + trackId + gap + url + gap + title + gap + artUrl) {
        hash ^= c.unicode();
        hash *= 16777619u;
    }
    // Masking to 31 bits keeps the number non-negative, and 0 becomes 1 because 0 means no track.
    const auto number = static_cast<qint32>(hash & 0x7fffffffu);
    return number == 0 ? 1 : number;
}

MprisBus::MprisBus(QDBusConnection connection, std::shared_ptr<Scheduler> scheduler, int timeoutMs,
    std::shared_ptr<const MprisNames> names)
    : connection_(std::move(connection)), scheduler_(std::move(scheduler)), timeoutMs_(timeoutMs),
      names_(std::move(names))
{
}

bool MprisBus::surelyEmpty() const
{
    // Without a names list, or before it has answered, emptiness is unknown and players() must ask
    // the bus.
    if (!names_)
        return false;
    const std::optional<QStringList> known = names_->names();
    return known && known->isEmpty();
}

MprisBus::Kind MprisBus::kindOf(const QString& service)
{
    // Classifies a player by the first dotted segment after the prefix, lowercased:
    // "org.mpris.MediaPlayer2.chromium.instance42" gives "chromium", hence Chrome.
    const QString name = service.mid(kPrefix.size()).section(QLatin1Char('.'), 0, 0).toLower();
    if (name == QLatin1String("spotify"))
        return Kind::Spotify;
    if (name.startsWith(QLatin1String("chrom")) || name.startsWith(QLatin1String("google-chrome")))
        return Kind::Chrome;
    static const QStringList browsers = {QStringLiteral("firefox"), QStringLiteral("brave"),
        QStringLiteral("vivaldi"), QStringLiteral("opera"), QStringLiteral("microsoft-edge"), QStringLiteral("msedge"),
        QStringLiteral("epiphany"), QStringLiteral("falkon"), QStringLiteral("qutebrowser"),
        QStringLiteral("librewolf"), QStringLiteral("waterfox"), QStringLiteral("midori"),
        QStringLiteral("plasma-browser-integration")};
    // These are prefix matches, so variants such as "firefox-esr" count as browsers too.
    for (const QString& browser : browsers) {
        if (name.startsWith(browser))
            return Kind::OtherBrowser;
    }
    // It mirrors another player; counting it would show that player twice.
    if (name == QLatin1String("playerctld"))
        return Kind::Proxy;
    return Kind::Music;
}

QStringList MprisBus::services() const
{
    if (names_) {
        // A known list is used as it is, even when empty; only an absent list falls back to asking
        // the bus.
        if (std::optional<QStringList> known = names_->names())
            return *known;
    }
    const QDBusMessage message = QDBusMessage::createMethodCall(
        kDBusService, QStringLiteral("/org/freedesktop/DBus"), kDBusService, QStringLiteral("ListNames"));
    // Blocks for up to timeoutMs_; on an error or a timeout, no player is listed.
    const QDBusMessage reply = connection_.call(message, QDBus::Block, timeoutMs_);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    QStringList names = toTextList(reply.arguments().first());
    // Keeps only MPRIS names and sorts them, so players() returns players in service order.
    names.erase(std::remove_if(names.begin(), names.end(), [](const QString& n) { return !n.startsWith(kPrefix); }),
        names.end());
    names.sort();
    return names;
}

MprisBus::Player MprisBus::parse(const QString& service, const QVariantMap& properties) const
{
    Player p;
    p.service = service;
    p.kind = kindOf(service);
    p.status = toText(properties.value(QStringLiteral("PlaybackStatus")));
    p.position = seconds(toNumber(properties.value(QStringLiteral("Position"))));
    const std::optional<double> rate = toNumber(properties.value(QStringLiteral("Rate")));
    // A missing, zero or negative rate reads as the normal speed, 1.0.
    p.rate = rate && *rate > 0 ? *rate : 1.0;
    const QVariantMap metadata = toMap(properties.value(QStringLiteral("Metadata")));
    p.title = toText(metadata.value(QStringLiteral("xesam:title")));
    p.artist = toTextList(metadata.value(QStringLiteral("xesam:artist"))).join(QStringLiteral(", "));
    p.length = seconds(toNumber(metadata.value(QStringLiteral("mpris:length"))));
    p.trackId = toTrackId(metadata.value(QStringLiteral("mpris:trackid")));
    p.url = toText(metadata.value(QStringLiteral("xesam:url")));
    p.artUrl = toText(metadata.value(QStringLiteral("mpris:artUrl")));
    // Stamps the read with the scheduler's clock, the moment the position refers to.
    p.readAt = scheduler_->now();
    return p;
}

QList<MprisBus::Player> MprisBus::players() const
{
    const QStringList names = services();
    // Ask all players at once, so a slow one costs one timeout, not one each.
    QList<QDBusPendingCall> pending;
    // Every request goes out before any wait, and pending keeps the order of names, so index i
    // pairs each call with its service.
    for (const QString& service : names) {
        QDBusMessage message = QDBusMessage::createMethodCall(service, kPath, kPropertiesInterface,
            QStringLiteral("GetAll"));
        message << kPlayerInterface;
        pending << connection_.asyncCall(message, timeoutMs_);
    }
    QList<Player> result;
    for (qsizetype i = 0; i < names.size(); ++i) {
        QDBusPendingCall& call = pending[i];
        // Each wait is bounded by its call's timeout, which has been running since the call was
        // sent.
        call.waitForFinished();
        const QDBusMessage reply = call.reply();
        // A player that fails or times out is left out rather than reported as empty.
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            continue;
        result << parse(names.at(i), toMap(reply.arguments().first()));
    }
    return result;
}

std::optional<MprisBus::Player> MprisBus::player(const QString& service) const
{
    QDBusMessage message = QDBusMessage::createMethodCall(service, kPath, kPropertiesInterface,
        QStringLiteral("GetAll"));
    message << kPlayerInterface;
    const QDBusMessage reply = connection_.call(message, QDBus::Block, timeoutMs_);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    return parse(service, toMap(reply.arguments().first()));
}

std::optional<QDBusError> MprisBus::call(const QString& service, const QString& interface, const QString& method,
    const QVariantList& arguments) const
{
    QDBusMessage message = QDBusMessage::createMethodCall(service, kPath, interface, method);
    message.setArguments(arguments);
    const QDBusMessage reply = connection_.call(message, QDBus::Block, timeoutMs_);
    // Success gives no error, and an error reply carries the player's own error; any other reply
    // type counts as no reply.
    if (reply.type() == QDBusMessage::ReplyMessage)
        return std::nullopt;
    if (reply.type() == QDBusMessage::ErrorMessage)
        return QDBusError(reply);
    return QDBusError(QDBusError::NoReply, QStringLiteral("no reply"));
}

QByteArray MprisBus::readArt(const QString& url, bool localOnly)
{
    // data: URLs are matched case-insensitively before QUrl parsing and are decoded inline.
    if (url.startsWith(QLatin1String("data:"), Qt::CaseInsensitive))
        return readDataUrl(url);
    const QUrl parsed(url);
    if (parsed.isLocalFile())
        return readFile(parsed.toLocalFile());
    const QString scheme = parsed.scheme().toLower();
    // With localOnly set, or for any other scheme, nothing is fetched and the result is empty.
    if (!localOnly && (scheme == QLatin1String("http") || scheme == QLatin1String("https")))
        return fetch(parsed);
    return {};
}

} // namespace platform
