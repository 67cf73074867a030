/*
 * Drives AnalyticsManager through a fake clock, a test defaults store and a temporary XDG
 * Documents folder, and checks what it buffers, stores and writes. Each test builds its own
 * manager, tracks events and advances the FakeScheduler to reach the thirty-second flush. It then
 * reads back events.json, the defaults keys for the ids and the last flush, and the log lines the
 * manager prints. Application state changes and quit are raised by emitting the application's own
 * signals, so the manager reacts as it would at run time. The failure cases break the Documents
 * path in several ways and check that the batch is kept for the next write.
 */
#include "FakeScheduler.h"
#include "TestPlatform.h"

#include "analytics/AnalyticsManager.h"
#include "platform/Defaults.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMetaMethod>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSysInfo>

#include <unistd.h>

#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>

#include <gtest/gtest.h>

using EventType = AnalyticsEvent::EventType;

namespace {

// Defaults keys the manager reads and writes; the tests set and inspect them directly.
const QString userIdKey = QStringLiteral("kAnalyticsUserId");
const QString sessionIdKey = QStringLiteral("kAnalyticsSessionId");
const QString lastFlushKey = QStringLiteral("kAnalyticsLastFlushTime");
// Log prefixes: a successful write prints the first followed by the event count, a failed write
// the second.
const QString sentLine = QStringLiteral("Analytics events to send: ");
const QString failedLine = QStringLiteral("Failed to save analytics events: ");

// Tests make their own instances; the application only ever has shared().
class TestAnalytics : public AnalyticsManager {
public:
    using AnalyticsManager::events;
};

// The feature_id property of each event, in order; an event without one contributes an empty
// string.
QStringList featureIds(const QList<AnalyticsEvent>& events)
{
    QStringList ids;
    for (const auto& event : events)
        ids.append(event.properties().value("feature_id").value.toString());
    return ids;
}

QStringList kinds(const QList<AnalyticsEvent>& events)
{
    QStringList raw;
    for (const auto& event : events)
        raw.append(AnalyticsEvent::rawValue(event.type()));
    return raw;
}

// Points the XDG Documents folder at a fresh folder of this test.
class AnalyticsTest : public testing::Test {
protected:
    // Fixture members are initialised for each test, so every test gets a fresh Documents folder
    // and events path.
    FakeScheduler& scheduler = testenv::scheduler();
    platform::Defaults& defaults = testenv::defaults();
    QString documents = testenv::makeTempDir(QStringLiteral("documents"));
    QString eventsPath = documents + QStringLiteral("/analytics/events.json");

    // Runs before each test so the manager resolves Documents to this test's own folder.
    void SetUp() override { setDocumentsEntry(QLatin1Char('"') + documents + QLatin1Char('"')); }

    // Writes user-dirs.dirs under XDG_CONFIG_HOME, the file Qt reads on Linux for the Documents
    // location; the value is written as given, quotes included, so callers pass the quotes
    // themselves.
    static void setDocumentsEntry(const QString& value)
    {
        const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
        QDir().mkpath(config);
        QFile file(config + QStringLiteral("/user-dirs.dirs"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QStringLiteral("XDG_DOCUMENTS_DIR=%1\n").arg(value).toUtf8());
    }

    QByteArray fileBytes() const
    {
        QFile file(eventsPath);
        // A missing or unreadable file reads as empty bytes, so a test can compare contents before
        // and after a tick.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // The events file read back; fails the test when it does not parse.
    QList<AnalyticsEvent> writtenEvents() const
    {
        // An entry that does not decode fails the expectation and is skipped, so later checks see
        // only the events that parsed.
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(fileBytes(), &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
        EXPECT_TRUE(document.isArray());
        QList<AnalyticsEvent> events;
        for (const QJsonValue& value : document.array()) {
            const auto event = AnalyticsEvent::fromJson(value);
            EXPECT_TRUE(event);
            if (event)
                events.append(*event);
        }
        return events;
    }

    QStringList linesStartingWith(const QString& prefix) const
    {
        QStringList lines;
        for (const QString& line : testenv::logLines()) {
            if (line.startsWith(prefix))
                lines.append(line);
        }
        return lines;
    }

    static void setApplicationState(Qt::ApplicationState state)
    {
        // The manager listens to this signal, so emitting it drives its foreground and background
        // handling.
        Q_EMIT qApp->applicationStateChanged(state);
    }

    static void quitApplication()
    {
        // aboutToQuit is a private signal; invoking it through the meta-object is how a test emits it.
        QMetaMethod::fromSignal(&QCoreApplication::aboutToQuit).invoke(QCoreApplication::instance(), Qt::DirectConnection);
    }
};

} // namespace

TEST_F(AnalyticsTest, FirstStartMakesAndStoresIdsAndLaterStartsReadThem)
{
    QString userId, sessionId;
    {
        TestAnalytics first;
        userId = first.userId();
        sessionId = first.sessionId();
        // User ids are user_ followed by sixteen lowercase hex digits; session ids are upper-case
        // UUIDs.
        EXPECT_TRUE(QRegularExpression("^user_[0-9a-f]{16}$").match(userId).hasMatch()) << userId.toStdString();
        EXPECT_TRUE(QRegularExpression("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$")
                        .match(sessionId)
                        .hasMatch())
            << sessionId.toStdString();
        // Both ids are stored at once, so the second instance below reads them instead of making
        // new ones.
        EXPECT_EQ(defaults.string(userIdKey), userId);
        EXPECT_EQ(defaults.string(sessionIdKey), sessionId);
        EXPECT_TRUE(first.events().isEmpty());
    }
    TestAnalytics later;
    EXPECT_EQ(later.userId(), userId);
    EXPECT_EQ(later.sessionId(), sessionId);
    // Neither start writes a log line, since nothing is flushed.
    EXPECT_TRUE(testenv::logLines().isEmpty());
}

TEST_F(AnalyticsTest, StoredIdsThatAreNotTextAreReplacedAndEmptyTextIsKept)
{
    const struct {
        const char* name;
        QVariant storedUser;
        bool kept;
    } cases[] = {
        {"empty text", QString(""), true},
        {"number", 42.0, false},
        {"Boolean", true, false},
        {"list", QStringList{"user_1"}, false},
        {"data", QByteArray("user_1"), false},
        {"date", QDateTime::currentDateTimeUtc(), false},
    };
    // Each case stores a user id of some type and a session id that is a number; the numeric
    // session id is always replaced, so its length is 36, the size of a UUID in text.
    for (const auto& c : cases) {
        defaults.setObject(userIdKey, c.storedUser);
        defaults.setObject(sessionIdKey, 7.0);
        TestAnalytics analytics;
        // Empty text still counts as text and is kept; anything else gets a fresh user_ id, and
        // either way the result is stored back.
        if (c.kept)
            EXPECT_EQ(analytics.userId(), c.storedUser.toString()) << c.name;
        else
            EXPECT_TRUE(analytics.userId().startsWith("user_")) << c.name;
        EXPECT_EQ(defaults.string(userIdKey), analytics.userId()) << c.name;
        EXPECT_EQ(defaults.string(sessionIdKey), analytics.sessionId()) << c.name;
        EXPECT_EQ(analytics.sessionId().size(), 36) << c.name;
    }
}

TEST_F(AnalyticsTest, TheBufferKeepsTheNewestThousandInOrder)
{
    TestAnalytics analytics;
    // 1001 events against a cap of 1000: the oldest, 0, is dropped, so the buffer runs from 1 to
    // 1000.
    for (int i = 0; i <= 1000; ++i)
        analytics.trackFeatureUsed(QString::number(i));
    const QStringList ids = featureIds(analytics.events());
    ASSERT_EQ(ids.size(), 1000);
    EXPECT_EQ(ids.first(), "1");
    EXPECT_EQ(ids.last(), "1000");
}

TEST_F(AnalyticsTest, FlushesEveryThirtySecondsAndAnEmptyTickChangesNothing)
{
    TestAnalytics analytics;
    analytics.trackSettingsOpened();
    // 29.9 s is just short of the 30 s flush interval: no file and no last-flush date yet.
    scheduler.advance(29.9);
    EXPECT_FALSE(QFile::exists(eventsPath));
    EXPECT_FALSE(defaults.date(lastFlushKey));

    // Reaching 30 s writes the one event, logs its count, stores the flush time and empties the
    // buffer.
    scheduler.advance(0.1);
    EXPECT_EQ(kinds(writtenEvents()), QStringList{"settings_opened"});
    EXPECT_EQ(testenv::logLines(), QStringList{sentLine + "1"});
    EXPECT_EQ(defaults.date(lastFlushKey), scheduler.now());
    EXPECT_TRUE(analytics.events().isEmpty());

    const QByteArray before = fileBytes();
    const QDateTime flushedAt = scheduler.now();
    // A tick with an empty buffer leaves the file, the last-flush date and the log as they were.
    scheduler.advance(30);
    EXPECT_EQ(fileBytes(), before);
    EXPECT_EQ(defaults.date(lastFlushKey), flushedAt);
    EXPECT_EQ(testenv::logLines().size(), 1);

    // A later batch replaces the file.
    analytics.trackFeatureUsed("second");
    // The file then holds only the new event, not the earlier one as well.
    scheduler.advance(30);
    EXPECT_EQ(featureIds(writtenEvents()), QStringList{"second"});
}

TEST_F(AnalyticsTest, ACrashReportWritesTheBufferAtOnce)
{
    TestAnalytics analytics;
    analytics.trackFeatureUsed("mirror");
    // trackCrash writes at once without waiting for the timer; the file holds the events buffered
    // before the crash, followed by the crash event.
    analytics.trackCrash("frame 0\nframe 1");

    const auto written = writtenEvents();
    EXPECT_EQ(kinds(written), (QStringList{"feature_used", "crash_reported"}));
    ASSERT_EQ(written.size(), 2);
    EXPECT_EQ(written[1].properties().value("stack_trace").value, QVariant("frame 0\nframe 1"));
    // In this test environment the app version reads as unknown, both here and in the events'
    // appVersion.
    EXPECT_EQ(written[1].properties().value("app_version").value, QVariant("unknown"));
    EXPECT_EQ(testenv::logLines(), QStringList{sentLine + "2"});
    EXPECT_TRUE(analytics.events().isEmpty());
}

TEST_F(AnalyticsTest, WithTrackingOffNothingIsRecordedOrWritten)
{
    TestAnalytics analytics;
    analytics.trackFeatureUsed("dropped");
    // Turning tracking off also empties the buffer, including the event recorded before it.
    analytics.disableTracking();
    EXPECT_FALSE(analytics.isTrackingEnabled());
    EXPECT_TRUE(analytics.events().isEmpty());

    // While tracking is off, even a crash report neither buffers nor writes anything.
    analytics.trackCrash("trace");
    analytics.trackEvent(EventType::buttonClicked, {{"button", "ok"}});
    scheduler.advance(60);
    EXPECT_TRUE(analytics.events().isEmpty());
    EXPECT_FALSE(QFile::exists(eventsPath));

    // Turning tracking on records one app_launch event with no properties, written at the next
    // tick.
    analytics.enableTracking();
    scheduler.advance(30);
    const auto written = writtenEvents();
    ASSERT_EQ(kinds(written), QStringList{"app_launch"});
    EXPECT_TRUE(written[0].properties().isEmpty());

    // A direct assignment switches without side effects.
    analytics.setIsTrackingEnabled(false);
    analytics.setIsTrackingEnabled(true);
    EXPECT_TRUE(analytics.events().isEmpty());
}

TEST_F(AnalyticsTest, TheWrittenFileHoldsEachEventAsRecorded)
{
    TestAnalytics analytics;
    const QDateTime first = scheduler.now();
    // Properties of every kind the encoder meets: text, integer, double, Boolean, and values it
    // writes as null (NaN, a nested list, a map, a date).
    analytics.trackEvent(EventType::tabChanged,
        {
            {"digits", QString("42")},
            {"count", 7},
            {"ratio", 2.5},
            {"on", true},
            {"nan", std::numeric_limits<double>::quiet_NaN()},
            {"list", QVariantList{1, QVariantList{2}}},
            {"map", QVariantMap{{"a", 1}}},
            {"date", first},
        });
    // 1.5 s + 0.25 s + 28.25 s adds up to the 30 s interval, so the three events are flushed
    // together, with timestamps 0, 1500 and 1750 ms after the first.
    scheduler.advance(1.5);
    analytics.trackError(std::runtime_error("disk full"), "saving box");
    scheduler.advance(0.25);
    analytics.trackAppLaunch();
    scheduler.advance(28.25);

    const QByteArray bytes = fileBytes();
    // The file is written as compact JSON, without line breaks.
    EXPECT_FALSE(bytes.contains('\n'));
    const auto written = writtenEvents();
    ASSERT_EQ(kinds(written), (QStringList{"tab_changed", "error_occurred", "app_launch"}));
    const QDateTime times[] = {first, first.addMSecs(1500), first.addMSecs(1750)};
    QSet<QString> ids;
    const QRegularExpression uuid("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$");
    for (int i = 0; i < written.size(); ++i) {
        EXPECT_TRUE(uuid.match(written[i].id()).hasMatch()) << written[i].id().toStdString();
        ids.insert(written[i].id());
        EXPECT_EQ(written[i].timestamp(), times[i]) << i;
        EXPECT_EQ(written[i].userId(), analytics.userId());
        EXPECT_EQ(written[i].sessionId(), analytics.sessionId());
        EXPECT_EQ(written[i].appVersion(), "unknown");
        EXPECT_EQ(written[i].osVersion(), QSysInfo::prettyProductName());
    }
    // Each event gets its own id.
    EXPECT_EQ(ids.size(), 3);

    const auto& tab = written[0].properties();
    EXPECT_EQ(tab.value("digits").value, QVariant(QString("42")));
    EXPECT_EQ(tab.value("count").value, QVariant(qint64(7)));
    EXPECT_EQ(tab.value("ratio").value, QVariant(2.5));
    EXPECT_EQ(tab.value("on").value, QVariant(true));
    // Values that cannot be written come back as the null marker, but their keys stay, so all
    // eight keys are present.
    for (const char* key : {"nan", "list", "map", "date"})
        EXPECT_EQ(tab.value(key).value, AnyCodable::nullMarker()) << key;
    EXPECT_EQ(tab.size(), 8);

    const auto& error = written[1].properties();
    EXPECT_EQ(error.value("error_message").value, QVariant("disk full"));
    // The error's domain is its C++ type name and its message the text of what().
    EXPECT_EQ(error.value("error_domain").value, QVariant("std::runtime_error"));
    EXPECT_EQ(error.value("context").value, QVariant("saving box"));
    EXPECT_EQ(written[2].properties().value("launch_method").value, QVariant("normal"));
}

TEST_F(AnalyticsTest, LifecycleEventsRenewTheSessionAndQuitWritesTheBuffer)
{
    // The test starts from a non-active state, so the first change below is a move to the
    // foreground.
    ASSERT_NE(QGuiApplication::applicationState(), Qt::ApplicationActive);
    TestAnalytics analytics;
    const QString firstSession = analytics.sessionId();
    QSignalSpy sessionChanges(&analytics, &AnalyticsManager::sessionIdChanged);

    // Becoming active records app_foreground under the old session, then starts and stores a new
    // session.
    setApplicationState(Qt::ApplicationActive);
    const QString secondSession = analytics.sessionId();
    EXPECT_NE(secondSession, firstSession);
    EXPECT_EQ(defaults.string(sessionIdKey), secondSession);
    setApplicationState(Qt::ApplicationInactive);
    setApplicationState(Qt::ApplicationHidden); // still not active: no second background event
    // The 12 s stay below the flush interval, so nothing is written before quit.
    scheduler.advance(12);
    setApplicationState(Qt::ApplicationActive);
    const QString thirdSession = analytics.sessionId();
    // Only the two moves to the foreground renewed the session.
    EXPECT_EQ(sessionChanges.count(), 2);

    // Quit records app_close and writes all four events at once.
    quitApplication();
    const auto written = writtenEvents();
    ASSERT_EQ(kinds(written), (QStringList{"app_foreground", "app_background", "app_foreground", "app_close"}));
    EXPECT_EQ(written[0].sessionId(), firstSession);
    EXPECT_EQ(written[1].sessionId(), secondSession);
    EXPECT_EQ(written[2].sessionId(), secondSession);
    EXPECT_EQ(written[3].sessionId(), thirdSession);
    // No flush had been stored yet.
    EXPECT_EQ(written[3].properties().value("session_duration").value, QVariant(qint64(0)));
    // One write of four events, and no earlier write by the timer.
    EXPECT_EQ(testenv::logLines(), QStringList{sentLine + "4"});
}

TEST_F(AnalyticsTest, SessionDurationCountsFromTheLastStoredFlush)
{
    // A stored flush 90.5 s before now makes the closing session last 90.5 s, kept in memory as a
    // double.
    defaults.setDate(lastFlushKey, scheduler.now().addMSecs(-90'500));
    TestAnalytics analytics;
    analytics.trackAppClose();
    EXPECT_EQ(analytics.events().last().properties().value("session_duration").value, QVariant(90.5));

    // A stored value that is not a date counts as no flush and gives 0.0; once written and read
    // back, a whole duration decodes as an integer, which is why the quit test above expects
    // qint64(0).
    defaults.setString(lastFlushKey, "yesterday");
    analytics.trackAppClose();
    EXPECT_EQ(analytics.events().last().properties().value("session_duration").value, QVariant(0.0));
}

TEST_F(AnalyticsTest, ResetDropsTheBufferAndStartsNewIds)
{
    TestAnalytics analytics;
    const QString userId = analytics.userId();
    const QString sessionId = analytics.sessionId();
    analytics.trackSettingsOpened();
    // Reset empties the buffer and replaces and stores both ids, so the settings event is never
    // written.
    analytics.resetAnalyticsData();
    EXPECT_TRUE(analytics.events().isEmpty());
    EXPECT_NE(analytics.userId(), userId);
    EXPECT_NE(analytics.sessionId(), sessionId);
    EXPECT_TRUE(analytics.userId().startsWith("user_"));
    EXPECT_EQ(defaults.string(userIdKey), analytics.userId());
    EXPECT_EQ(defaults.string(sessionIdKey), analytics.sessionId());
    scheduler.advance(30);
    EXPECT_FALSE(QFile::exists(eventsPath));
}

TEST_F(AnalyticsTest, AFailedWriteKeepsTheBatchAndReportsNoSuccess)
{
    // Puts the Documents entry back to this test's folder.
    const auto restoreDocuments = [this] { setDocumentsEntry('"' + documents + '"'); };
    // Four ways for the write to fail, each with the step that undoes it.
    const struct {
        const char* name;
        std::function<void()> breakIt;
        std::function<void()> mendIt;
    } cases[] = {
        {"events.json is a folder", [this] { QDir().mkpath(eventsPath); }, [this] { QDir().rmdir(eventsPath); }},
        {"Documents is a file",
            [this] {
                // The folder is removed and an empty file created at its path, so nothing can be
                // made beneath it.
                QDir(documents).removeRecursively();
                QFile file(documents);
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            },
            [this] { QFile::remove(documents); }},
        {"Documents disabled", [] { setDocumentsEntry("\"$HOME/\""); }, restoreDocuments},
        {"Documents not absolute", [] { setDocumentsEntry("\"Documents\""); }, restoreDocuments},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The log and the last-flush date are cleared so that each case's checks see only its own
        // attempt.
        testenv::clearLog();
        defaults.remove(lastFlushKey);
        TestAnalytics analytics;
        c.breakIt();
        analytics.trackFeatureUsed("a");
        // The crash forces an immediate write, which fails: both events stay buffered, one failure
        // line is logged, and neither a sent line nor a flush date appears.
        analytics.trackCrash("b");
        EXPECT_EQ(featureIds(analytics.events()).size(), 2);
        EXPECT_EQ(linesStartingWith(failedLine).size(), 1) << testenv::logLines().join('|').toStdString();
        EXPECT_TRUE(linesStartingWith(sentLine).isEmpty());
        EXPECT_FALSE(defaults.date(lastFlushKey));

        c.mendIt();
        // Once mended, the next tick writes the kept pair followed by the new event.
        analytics.trackFeatureUsed("c");
        scheduler.advance(30);
        EXPECT_EQ(kinds(writtenEvents()), (QStringList{"feature_used", "crash_reported", "feature_used"}));
        EXPECT_EQ(linesStartingWith(sentLine), QStringList{sentLine + "3"});
        EXPECT_EQ(defaults.date(lastFlushKey), scheduler.now());
        // Removed so the next case starts without a file.
        QFile::remove(eventsPath);
    }
}

TEST_F(AnalyticsTest, AFailedWriteLeavesTheOldFileAndTheBufferStaysCapped)
{
    TestAnalytics analytics;
    analytics.trackFeatureUsed("kept");
    scheduler.advance(30);
    const QByteArray before = fileBytes();

    // As in the failure cases above, this entry makes every later write fail.
    setDocumentsEntry("\"$HOME/\"");
    // 1000 new events fill the buffer and the failed tick keeps them; adding newest then pushes
    // out 0, leaving 1 through newest at the cap, while kept was already flushed.
    for (int i = 0; i < 1000; ++i)
        analytics.trackFeatureUsed(QString::number(i));
    scheduler.advance(30);
    analytics.trackFeatureUsed("newest");
    EXPECT_EQ(fileBytes(), before);
    const QStringList ids = featureIds(analytics.events());
    ASSERT_EQ(ids.size(), 1000);
    EXPECT_EQ(ids.first(), "1");
    EXPECT_EQ(ids.last(), "newest");
}

TEST_F(AnalyticsTest, AnUnwritableAnalyticsFolderIsReported)
{
    // Root ignores file permissions, so the write would succeed and the check would not hold.
    if (geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind root";
    QDir().mkpath(documents + "/analytics");
    // The owner may read and enter the analytics folder but not create files in it, so writing
    // events.json fails.
    QFile::setPermissions(documents + "/analytics", QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    TestAnalytics analytics;
    analytics.trackCrash("trace");
    EXPECT_EQ(linesStartingWith(failedLine).size(), 1);
    // The crash event stays buffered after the failed write.
    EXPECT_EQ(analytics.events().size(), 1);
    QFile::setPermissions(documents + "/analytics", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}
