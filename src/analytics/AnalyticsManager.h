#pragma once

#include "analytics/AnalyticsEvent.h"
#include "platform/Scheduler.h"

#include <QObject>
#include <QVariantMap>

#include <exception>

// A local usage-event log. Buffers events in memory, tagged with an anonymous
// user id and a session id, and writes the batch to
// <Documents>/analytics/events.json every 30 seconds, on quit and at once
// after a crash report. Nothing is sent anywhere.
class AnalyticsManager : public QObject {
    Q_OBJECT
public:
    using EventType = AnalyticsEvent::EventType;

    // Created on first use and kept for the life of the process.
    static AnalyticsManager& shared();
    ~AnalyticsManager() override;

    // Whether events are recorded; not stored, every process starts with true.
    bool isTrackingEnabled() const { return isTrackingEnabled_; }
    void setIsTrackingEnabled(bool value);
    const QString& sessionId() const { return sessionId_; }
    void setSessionId(const QString& value);
    const QString& userId() const { return userId_; }
    void setUserId(const QString& value);

    void trackEvent(EventType type, const QVariantMap& properties = {});
    void trackAppLaunch();
    void trackAppClose();
    void trackFeatureUsed(const QString& featureId);
    void trackSettingsOpened();
    void trackError(const std::exception& error, const QString& context);
    void trackCrash(const QString& stackTrace);

    // Switches tracking on and records "app_launch", also when it was on.
    void enableTracking();
    // Switches tracking off and drops the buffer unwritten.
    void disableTracking();
    // Drops the buffer and starts over with new user and session ids.
    void resetAnalyticsData();

Q_SIGNALS:
    void isTrackingEnabledChanged();
    void sessionIdChanged();
    void userIdChanged();
    void changed();

protected:
    // Only shared() makes the instance in the application.
    AnalyticsManager();

    // The buffer, oldest first.
    const QList<AnalyticsEvent>& events() const { return events_; }

private:
    void setupUserId();
    QString generateUserId() const;
    void startFlushTimer();
    void setupAppLifecycleObservers();
    double getSessionDuration() const;
    void appWillResignActive();
    void appDidBecomeActive();
    void appWillTerminate();
    void flushEvents();
    bool saveEventsToDisk(const QList<AnalyticsEvent>& batch);
    void sendEventsToServer(const QList<AnalyticsEvent>& batch);
    void keepNewest(int count);

    bool isTrackingEnabled_ = true;
    QString sessionId_;
    QString userId_;

    QList<AnalyticsEvent> events_;
    const int maxEvents = 1000;
    const double flushInterval = 30.0;
    platform::TimerHandle flushTimer;
    const QString kUserId = QStringLiteral("kAnalyticsUserId");
    const QString kSessionId = QStringLiteral("kAnalyticsSessionId");
    const QString kLastFlushTime = QStringLiteral("kAnalyticsLastFlushTime");
    bool wasActive_ = false;
};

// Class-level shortcuts: each forwards to the same operation of
// AnalyticsManager::shared(), creating it on first use.
namespace analytics {
void trackAppLaunch();
void trackAppClose();
void trackFeatureUsed(const QString& featureId);
void trackSettingsOpened();
void trackError(const std::exception& error, const QString& context);
void trackCrash(const QString& stackTrace);

namespace detail {
// "user_" and the hash's magnitude as 16 lower-case hex digits; the smallest
// 64-bit value has magnitude 2^63.
QString userIdFromHash(qint64 hash);
} // namespace detail
} // namespace analytics
