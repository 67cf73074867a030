/*
 * Keeps one in-memory buffer of analytics events and periodically writes it to a local JSON file.
 * Construction reads the user and session ids from the stored defaults, or creates and stores
 * them, then starts a repeating flush on the platform scheduler and hooks the application-state
 * and quit signals. Each track call wraps its properties, stamps the event with ids, time, app and
 * OS versions, and appends it to a buffer capped at maxEvents by dropping the oldest. flushEvents
 * moves the whole buffer out and writes it to the analytics folder under Documents, replacing the
 * previous file; on failure the batch goes back in front of newer events, and on success the count
 * is logged and the flush time stored for getSessionDuration. The analytics namespace functions
 * forward to shared().
 */
#include "analytics/AnalyticsManager.h"

#include "platform/Defaults.h"
#include "platform/Log.h"
#include "platform/Platform.h"
#include "platform/UserDirs.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>
#include <QSysInfo>
#include <QUuid>

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace {

QString newUuidText()
{
    // Used for event ids, session ids and as part of the user-id seed.
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

QDateTime now()
{
    return platform::get<platform::Scheduler>().now();
}

platform::Defaults& defaults()
{
    return platform::get<platform::Defaults>();
}

QString appVersion()
{
    const QString version = QCoreApplication::applicationVersion();
    // Events carry "unknown" rather than an empty version.
    return version.isEmpty() ? QStringLiteral("unknown") : version;
}

QString osVersion()
{
    return QSysInfo::prettyProductName();
}

QString typeName(const std::type_info& type)
{
    int status = 0;
    // __cxa_demangle returns malloc'd memory, so std::free releases it; on a nonzero status or a
    // null result the mangled name is used as it is.
    std::unique_ptr<char, void (*)(void*)> demangled(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    return QString::fromUtf8(status == 0 && demangled ? demangled.get() : type.name());
}

} // namespace

AnalyticsManager& AnalyticsManager::shared()
{
    // Never released: the process keeps it until it ends.
    static AnalyticsManager* const instance = new AnalyticsManager();
    return *instance;
}

// The ids are settled before the timer and observers start, so no flush or lifecycle event runs
// without them; the session id set here is replaced by a stored one when one exists.
AnalyticsManager::AnalyticsManager()
    : sessionId_(newUuidText())
{
    setupUserId();
    startFlushTimer();
    setupAppLifecycleObservers();
}

AnalyticsManager::~AnalyticsManager()
{
    // Stops the repeating callback, which captures this.
    flushTimer.cancel();
}

void AnalyticsManager::setIsTrackingEnabled(bool value)
{
    // Both signals fire even when the value does not change.
    isTrackingEnabled_ = value;
    Q_EMIT isTrackingEnabledChanged();
    Q_EMIT changed();
}

void AnalyticsManager::setSessionId(const QString& value)
{
    sessionId_ = value;
    Q_EMIT sessionIdChanged();
    Q_EMIT changed();
}

void AnalyticsManager::setUserId(const QString& value)
{
    userId_ = value;
    Q_EMIT userIdChanged();
    Q_EMIT changed();
}

// A stored session id therefore survives restarts until the app next becomes active or the data is
// reset.
void AnalyticsManager::setupUserId()
{
    // A stored value that is not text counts as absent and is replaced.
    if (const auto stored = defaults().string(kUserId)) {
        setUserId(*stored);
    } else {
        setUserId(generateUserId());
        defaults().setString(kUserId, userId_);
    }
    if (const auto stored = defaults().string(kSessionId)) {
        setSessionId(*stored);
    } else {
        setSessionId(newUuidText());
        defaults().setString(kSessionId, sessionId_);
    }
}

QString AnalyticsManager::generateUserId() const
{
    // Fractional seconds, e.g. 1500 ms after the epoch gives 1.5.
    const double secondsSince1970 = static_cast<double>(now().toMSecsSinceEpoch()) / 1000.0;
    const QString seed = newUuidText() + QLatin1Char('_') + platform::numberText(secondsSince1970);
    // The id is generated only when none is stored and is then kept, so it need not come out the
    // same on another run.
    return analytics::detail::userIdFromHash(static_cast<qint64>(qHash(seed, QHashSeed::globalSeed())));
}

void AnalyticsManager::startFlushTimer()
{
    // Cancelling first keeps at most one repeating timer if this runs again.
    flushTimer.cancel();
    flushTimer = platform::get<platform::Scheduler>().every(flushInterval, [this] { flushEvents(); });
}

void AnalyticsManager::setupAppLifecycleObservers()
{
    // Only a GUI application reports an application state; a plain core application gets only the
    // quit hook below. wasActive_ starts from the current state so the first change is compared
    // correctly.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        wasActive_ = QGuiApplication::applicationState() == Qt::ApplicationActive;
        // Qt reports each new state; only leaving or entering the active one counts.
        connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            const bool active = state == Qt::ApplicationActive;
            // E.g. going from inactive to hidden while already not active is ignored, so one
            // appBackground is recorded per departure.
            if (active == wasActive_)
                return;
            wasActive_ = active;
            if (active)
                appDidBecomeActive();
            else
                appWillResignActive();
        });
    }
    if (auto* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, [this] { appWillTerminate(); });
}

void AnalyticsManager::trackEvent(EventType type, const QVariantMap& properties)
{
    // With tracking off nothing is buffered, crash reports included.
    if (!isTrackingEnabled_)
        return;
    AnalyticsEvent::Properties wrapped;
    // Values AnyCodable cannot write are kept here and become null only when written.
    for (auto it = properties.cbegin(); it != properties.cend(); ++it)
        wrapped.insert(it.key(), AnyCodable(it.value()));
    events_.append(AnalyticsEvent(newUuidText(), type, now(), std::move(wrapped), userId_, sessionId_,
        appVersion(), osVersion()));
    // With maxEvents at 1000, the 1001st event drops the oldest one.
    keepNewest(maxEvents);
    // A crash report is written at once instead of waiting for the timer.
    if (type == EventType::crashReported)
        flushEvents();
}

void AnalyticsManager::trackAppLaunch()
{
    trackEvent(EventType::appLaunch, {{QStringLiteral("launch_method"), QStringLiteral("normal")}});
}

void AnalyticsManager::trackAppClose()
{
    trackEvent(EventType::appClose, {{QStringLiteral("session_duration"), getSessionDuration()}});
}

void AnalyticsManager::trackFeatureUsed(const QString& featureId)
{
    trackEvent(EventType::featureUsed, {{QStringLiteral("feature_id"), featureId}});
}

void AnalyticsManager::trackSettingsOpened()
{
    trackEvent(EventType::settingsOpened);
}

void AnalyticsManager::trackError(const std::exception& error, const QString& context)
{
    trackEvent(EventType::errorOccurred,
        {
            {QStringLiteral("error_message"), QString::fromUtf8(error.what())},
            {QStringLiteral("error_domain"), typeName(typeid(error))},
            {QStringLiteral("context"), context},
        });
}

void AnalyticsManager::trackCrash(const QString& stackTrace)
{
    trackEvent(EventType::crashReported,
        {
            {QStringLiteral("stack_trace"), stackTrace},
            {QStringLiteral("app_version"), appVersion()},
        });
}

double AnalyticsManager::getSessionDuration() const
{
    // Measured from the last flush that wrote a batch, possibly in an earlier run.
    if (const auto lastFlush = defaults().date(kLastFlushTime))
        return platform::secondsBetween(*lastFlush, now());
    // No successful flush recorded yet.
    return 0;
}

void AnalyticsManager::appWillResignActive()
{
    trackEvent(EventType::appBackground);
}

void AnalyticsManager::appDidBecomeActive()
{
    // The foreground event still carries the session it ends.
    trackEvent(EventType::appForeground);
    // The new session id is stored, so a restart continues it.
    setSessionId(newUuidText());
    defaults().setString(kSessionId, sessionId_);
}

void AnalyticsManager::appWillTerminate()
{
    // The close event must be in the buffer before the final flush writes it.
    trackAppClose();
    flushEvents();
}

void AnalyticsManager::flushEvents()
{
    // An empty buffer leaves both the file and the last flush time untouched.
    if (events_.isEmpty())
        return;
    QList<AnalyticsEvent> batch;
    // Takes the buffer without copying and leaves events_ empty.
    batch.swap(events_);
    if (!saveEventsToDisk(batch)) {
        // Keep the batch for the next flush instead of losing it.
        events_ = batch + events_;
        keepNewest(maxEvents);
        return;
    }
    sendEventsToServer(batch);
    defaults().setDate(kLastFlushTime, now());
}

bool AnalyticsManager::saveEventsToDisk(const QList<AnalyticsEvent>& batch)
{
    const QString failed = QStringLiteral("Failed to save analytics events: ");
    const auto documents = platform::documentsFolder();
    if (!documents) {
        platform::log(failed + QStringLiteral("no Documents folder"));
        return false;
    }
    const QString folder = *documents + QStringLiteral("/analytics");
    // A failure here shows in the write below.
    QDir().mkpath(folder);

    QJsonArray array;
    for (const AnalyticsEvent& event : batch)
        array.append(event.toJson());
    const QByteArray bytes = QJsonDocument(array).toJson(QJsonDocument::Compact);

    const QString path = folder + QStringLiteral("/events.json");
    // QSaveFile writes to a temporary file and replaces events.json only on commit, so a failed
    // write leaves the previous file in place.
    QSaveFile file(path);
    // A short write counts as a failure.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        platform::log(failed + path + QStringLiteral(": ") + file.errorString());
        return false;
    }
    return true;
}

void AnalyticsManager::sendEventsToServer(const QList<AnalyticsEvent>& batch)
{
    // Only logs the count; no data leaves the process.
    platform::log(QStringLiteral("Analytics events to send: ") + QString::number(batch.size()));
}

void AnalyticsManager::enableTracking()
{
    setIsTrackingEnabled(true);
    // Unlike trackAppLaunch, this event has no properties.
    trackEvent(EventType::appLaunch);
}

void AnalyticsManager::disableTracking()
{
    setIsTrackingEnabled(false);
    events_.clear();
}

// The tracking flag is left as it is.
void AnalyticsManager::resetAnalyticsData()
{
    events_.clear();
    setUserId(generateUserId());
    setSessionId(newUuidText());
    defaults().setString(kUserId, userId_);
    defaults().setString(kSessionId, sessionId_);
}

void AnalyticsManager::keepNewest(int count)
{
    // E.g. 1003 events with count 1000 removes the first 3.
    if (events_.size() > count)
        events_.remove(0, events_.size() - count);
}

namespace analytics {

// Each forwarder creates the manager on its first call.
void trackAppLaunch()
{
    AnalyticsManager::shared().trackAppLaunch();
}

void trackAppClose()
{
    AnalyticsManager::shared().trackAppClose();
}

void trackFeatureUsed(const QString& featureId)
{
    AnalyticsManager::shared().trackFeatureUsed(featureId);
}

void trackSettingsOpened()
{
    AnalyticsManager::shared().trackSettingsOpened();
}

void trackError(const std::exception& error, const QString& context)
{
    AnalyticsManager::shared().trackError(error, context);
}

void trackCrash(const QString& stackTrace)
{
    AnalyticsManager::shared().trackCrash(stackTrace);
}

namespace detail {

QString userIdFromHash(qint64 hash)
{
    // Negating in unsigned arithmetic is defined for every value, the smallest included.
    const quint64 magnitude = hash < 0 ? quint64(0) - quint64(hash) : quint64(hash);
    // %016llx zero-pads to 16 digits: a hash of -1 gives "user_0000000000000001", the smallest
    // value gives "user_8000000000000000".
    return QString::asprintf("user_%016llx", static_cast<unsigned long long>(magnitude));
}

} // namespace detail
} // namespace analytics
