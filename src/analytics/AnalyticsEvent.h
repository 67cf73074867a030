#pragma once

#include "analytics/AnyCodable.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>

// One recorded usage event. Immutable once built.
class AnalyticsEvent {
public:
    enum class EventType {
        appLaunch,
        appClose,
        appBackground,
        appForeground,
        featureViewed,
        featureUsed,
        settingsOpened,
        buttonClicked,
        tabChanged,
        errorOccurred,
        crashReported,
    };
    static QString rawValue(EventType type);
    // The kind whose raw text is exactly the text (case-sensitive), else none.
    static std::optional<EventType> fromRawValue(const QString& text);
    // Every kind in declaration order.
    static QList<EventType> allCases();

    using Properties = QMap<QString, AnyCodable>;

    AnalyticsEvent(QString id, EventType type, QDateTime timestamp, Properties properties, QString userId,
        QString sessionId, QString appVersion, QString osVersion);

    const QString& id() const { return id_; }
    EventType type() const { return type_; }
    const QDateTime& timestamp() const { return timestamp_; }
    const Properties& properties() const { return properties_; }
    const QString& userId() const { return userId_; }
    const QString& sessionId() const { return sessionId_; }
    const QString& appVersion() const { return appVersion_; }
    const QString& osVersion() const { return osVersion_; }

    // All eight members; the timestamp as seconds since 1 January 2001 UTC.
    QJsonObject toJson() const;
    // Needs all eight members with their JSON types and a known kind; else none.
    static std::optional<AnalyticsEvent> fromJson(const QJsonValue& json);

private:
    QString id_;
    EventType type_;
    QDateTime timestamp_;
    Properties properties_;
    QString userId_;
    QString sessionId_;
    QString appVersion_;
    QString osVersion_;
};
