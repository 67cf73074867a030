/*
 * Converts usage events to and from JSON objects. Each kind maps to one fixed string, and
 * fromRawValue finds a kind by running rawValue over allCases, so the switch and the list must
 * name the same kinds. toJson writes eight keys, with the timestamp as a number of seconds and
 * each property through AnyCodable. fromJson checks key types, the timestamp's range, the kind and
 * every property, and gives none at the first failure.
 */
#include "analytics/AnalyticsEvent.h"

#include "platform/Time.h"

#include <cmath>

namespace {
// toJson writes these keys and fromJson requires them, so renaming one makes objects saved under
// the old name unreadable.
const QString idKey = QStringLiteral("id");
const QString typeKey = QStringLiteral("type");
const QString timestampKey = QStringLiteral("timestamp");
const QString propertiesKey = QStringLiteral("properties");
const QString userIdKey = QStringLiteral("userId");
const QString sessionIdKey = QStringLiteral("sessionId");
const QString appVersionKey = QStringLiteral("appVersion");
const QString osVersionKey = QStringLiteral("osVersion");
// 9e15 seconds is 9e18 milliseconds, still under the 64-bit limit of about 9.22e18 for a
// millisecond count.
constexpr double maxTimestampSeconds = 9.0e15;
} // namespace

QString AnalyticsEvent::rawValue(EventType type)
{
    // No default case, so a compiler can warn when a kind is added without its string.
    switch (type) {
    case EventType::appLaunch:
        return QStringLiteral("app_launch");
    case EventType::appClose:
        return QStringLiteral("app_close");
    case EventType::appBackground:
        return QStringLiteral("app_background");
    case EventType::appForeground:
        return QStringLiteral("app_foreground");
    case EventType::featureViewed:
        return QStringLiteral("feature_viewed");
    case EventType::featureUsed:
        return QStringLiteral("feature_used");
    case EventType::settingsOpened:
        return QStringLiteral("settings_opened");
    case EventType::buttonClicked:
        return QStringLiteral("button_clicked");
    case EventType::tabChanged:
        return QStringLiteral("tab_changed");
    case EventType::errorOccurred:
        return QStringLiteral("error_occurred");
    case EventType::crashReported:
        return QStringLiteral("crash_reported");
    }
    // Reached only for a value outside the declared kinds.
    return {};
}

QList<AnalyticsEvent::EventType> AnalyticsEvent::allCases()
{
    // fromRawValue searches only this list, so a kind left out here could be written by toJson but
    // never read back.
    return {EventType::appLaunch, EventType::appClose, EventType::appBackground, EventType::appForeground,
        EventType::featureViewed, EventType::featureUsed, EventType::settingsOpened, EventType::buttonClicked,
        EventType::tabChanged, EventType::errorOccurred, EventType::crashReported};
}

std::optional<AnalyticsEvent::EventType> AnalyticsEvent::fromRawValue(const QString& text)
{
    // The eleven strings are distinct, so at most one kind matches; a differently cased string
    // matches none.
    for (EventType type : allCases()) {
        if (rawValue(type) == text)
            return type;
    }
    return std::nullopt;
}

AnalyticsEvent::AnalyticsEvent(QString id, EventType type, QDateTime timestamp, Properties properties,
    QString userId, QString sessionId, QString appVersion, QString osVersion)
    : id_(std::move(id))
    , type_(type)
    , timestamp_(std::move(timestamp))
    , properties_(std::move(properties))
    , userId_(std::move(userId))
    , sessionId_(std::move(sessionId))
    , appVersion_(std::move(appVersion))
    , osVersion_(std::move(osVersion))
{
}

QJsonObject AnalyticsEvent::toJson() const
{
    // Each property becomes a nested JSON value under the same key.
    QJsonObject properties;
    for (auto it = properties_.cbegin(); it != properties_.cend(); ++it)
        properties.insert(it.key(), it.value().toJson());
    // fromJson turns this number back with dateFromReferenceSeconds, so both conversions must
    // share one reference date.
    return {
        {idKey, id_},
        {typeKey, rawValue(type_)},
        {timestampKey, platform::secondsSinceReferenceDate(timestamp_)},
        {propertiesKey, properties},
        {userIdKey, userId_},
        {sessionIdKey, sessionId_},
        {appVersionKey, appVersion_},
        {osVersionKey, osVersion_},
    };
}

std::optional<AnalyticsEvent> AnalyticsEvent::fromJson(const QJsonValue& json)
{
    if (!json.isObject())
        return std::nullopt;
    const QJsonObject object = json.toObject();
    // A missing key reads as undefined, which is not a string, so absence and a wrong type both
    // reject the object; empty strings pass.
    for (const QString& key : {idKey, typeKey, userIdKey, sessionIdKey, appVersionKey, osVersionKey}) {
        if (!object.value(key).isString())
            return std::nullopt;
    }
    const QJsonValue timestamp = object.value(timestampKey);
    const QJsonValue properties = object.value(propertiesKey);
    if (!timestamp.isDouble() || !properties.isObject())
        return std::nullopt;
    // Beyond this the instant no longer fits the milliseconds of a QDateTime.
    if (std::fabs(timestamp.toDouble()) > maxTimestampSeconds)
        return std::nullopt;
    // An unknown kind rejects the whole event rather than falling back to some default.
    const auto type = fromRawValue(object.value(typeKey).toString());
    if (!type)
        return std::nullopt;

    Properties decoded;
    const QJsonObject propertyObject = properties.toObject();
    // One property AnyCodable cannot decode rejects the whole event; no property is silently
    // dropped.
    for (auto it = propertyObject.begin(); it != propertyObject.end(); ++it) {
        const auto value = AnyCodable::fromJson(it.value());
        if (!value)
            return std::nullopt;
        decoded.insert(it.key(), *value);
    }
    // Keys beyond the eight are ignored.
    return AnalyticsEvent(object.value(idKey).toString(), *type,
        platform::dateFromReferenceSeconds(timestamp.toDouble()), std::move(decoded),
        object.value(userIdKey).toString(), object.value(sessionIdKey).toString(),
        object.value(appVersionKey).toString(), object.value(osVersionKey).toString());
}
