/*
 * Exercises the calendar manager against a fake event store and fake clock, with the local zone
 * set to Berlin so day boundaries and clock changes are real. Most results reach the manager only
 * when a test drains the fake scheduler with runPending. So each test sets store state, builds a
 * manager, drains, then inspects the published events, reminders and access flags. Covered are the
 * order access is published in, which statuses grant, day query ranges, stale results, coalesced
 * outside changes, month navigation and grid, reminder order, teardown with work in flight, and
 * the folder store over real iCalendar files.
 */
#include "CalendarTitles.h"
#include "FakeEventStore.h"
#include "FakeScheduler.h"
#include "LocalZone.h"
#include "TestPlatform.h"

#include "calendar/CalendarManager.h"
#include "platform/Platform.h"
#include "platform/VdirEventStore.h"

#include <QDir>
#include <QFile>

#include <QSignalSpy>

#include <gtest/gtest.h>

using platform::AuthorizationStatus;
using platform::EntityType;

namespace {

// Reads the arguments as Berlin wall-clock time and converts to UTC, so expectations compare
// instants; midnight in summer becomes 22:00 UTC of the previous day.
QDateTime berlin(int y, int m, int d, int h = 0, int min = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min), Qt::LocalTime).toUTC();
}

using testenv::titles;

// A minute of zero is set only with an hour, so a date-only due has neither; the default QCalendar
// is attached, which one test clears.
platform::DateComponents dueOn(int y, int m, int d, std::optional<int> hour = std::nullopt)
{
    platform::DateComponents c;
    c.year = y;
    c.month = m;
    c.day = d;
    c.hour = hour;
    if (hour)
        c.minute = 0;
    c.calendar = QCalendar();
    return c;
}

// Every test runs in Berlin, whose clocks change on 31 March and 27 October 2024.
class CalendarManagerTest : public testing::Test {
protected:
    // Built before each test body, so Berlin is the local zone whenever berlin() and the manager
    // run; store and scheduler refer to the shared fakes.
    LocalZone zone{"Europe/Berlin"};
    FakeEventStore& store = testenv::eventStore();
    FakeScheduler& scheduler = testenv::scheduler();
};

TEST_F(CalendarManagerTest, StartsEmptyAndPublishesEventAccessBeforeReminderAccess)
{
    store.eventStatus = AuthorizationStatus::fullAccess;
    store.reminderStatus = AuthorizationStatus::fullAccess;
    CalendarManager manager;
    // Before the scheduler runs, nothing is fetched and no access is reported, and both dates
    // start at the fake clock's now.
    EXPECT_TRUE(manager.events().isEmpty());
    EXPECT_TRUE(manager.reminders().isEmpty());
    EXPECT_FALSE(manager.isAuthorized());
    EXPECT_FALSE(manager.isRemindersAuthorized());
    EXPECT_EQ(manager.currentMonth(), scheduler.now());
    EXPECT_EQ(manager.selectedDate(), scheduler.now());

    QStringList order;
    QObject::connect(&manager, &CalendarManager::isAuthorizedChanged, [&] { order << "events"; });
    QObject::connect(&manager, &CalendarManager::isRemindersAuthorizedChanged, [&] { order << "reminders"; });
    scheduler.runPending();
    EXPECT_EQ(order, QStringList({"events", "reminders"}));
    EXPECT_TRUE(manager.isAuthorized());
    EXPECT_TRUE(manager.isRemindersAuthorized());
}

TEST_F(CalendarManagerTest, LaunchWithAccessFetchesTodaysEventsEarliestFirst)
{
    store.eventStatus = AuthorizationStatus::fullAccess;
    // "Today" is 1 June 2024 in Berlin (the fake clock reads 12:00 UTC).
    store.addEvent("lunch", berlin(2024, 6, 1, 12), berlin(2024, 6, 1, 13));
    store.addEvent("tomorrow", berlin(2024, 6, 2, 9), berlin(2024, 6, 2, 10));
    store.addEvent("breakfast", berlin(2024, 6, 1, 8), berlin(2024, 6, 1, 9));
    // Starts the evening before and ends after midnight, so it overlaps the day, is listed, and
    // comes first by start time.
    store.addEvent("late night", berlin(2024, 5, 31, 23), berlin(2024, 6, 1, 1));
    CalendarManager manager;
    scheduler.runPending();
    EXPECT_TRUE(manager.isAuthorized());
    EXPECT_EQ(titles(manager.events()), QStringList({"late night", "breakfast", "lunch"}));
    ASSERT_EQ(store.eventQueries.size(), 1);
    // The query spans local midnight to the next local midnight, expressed in UTC.
    EXPECT_EQ(store.eventQueries[0].startDate, berlin(2024, 6, 1));
    EXPECT_EQ(store.eventQueries[0].endDate, berlin(2024, 6, 2));
    EXPECT_EQ(store.eventQueries[0].calendars.size(), 1);
    EXPECT_EQ(store.reminderFetches, 0) << "reminder access was not granted";
}

TEST_F(CalendarManagerTest, OnlyStatusThreeCountsAsGranted)
{
    const struct {
        AuthorizationStatus status;
        bool granted;
    } cases[] = {
        {AuthorizationStatus::notDetermined, false},
        {AuthorizationStatus::restricted, false},
        {AuthorizationStatus::denied, false},
        {AuthorizationStatus::fullAccess, true},
        {AuthorizationStatus::writeOnly, false},
    };
    for (const auto& c : cases) {
        // installFakes replaces the shared fakes, so the loop reads the new store through fresh,
        // with no earlier queries or requests.
        testenv::installFakes();
        auto& fresh = testenv::eventStore();
        fresh.eventStatus = c.status;
        fresh.reminderStatus = c.status;
        CalendarManager manager;
        testenv::scheduler().runPending();
        // The status's raw number is streamed into failure messages to identify the case.
        const int raw = static_cast<int>(c.status);
        EXPECT_EQ(manager.isAuthorized(), c.granted) << raw;
        EXPECT_EQ(manager.isRemindersAuthorized(), c.granted) << raw;
        // Only a granted status fetches: one day query and one reminder fetch.
        EXPECT_EQ(fresh.eventQueries.size(), c.granted ? 1 : 0) << raw;
        EXPECT_EQ(fresh.reminderFetches, c.granted ? 1 : 0) << raw;
        EXPECT_TRUE(fresh.accessRequests.isEmpty()) << "checking never asks";
    }
}

TEST_F(CalendarManagerTest, RequestPublishesTheAnswerAndFetchesOnlyWhenGranted)
{
    for (const bool grant : {true, false}) {
        // Fresh fakes per answer; the launch check leaves access off and fetches nothing.
        testenv::installFakes();
        auto& fresh = testenv::eventStore();
        fresh.grantEvents = grant;
        fresh.grantReminders = grant;
        fresh.addReminder("call", std::nullopt);
        CalendarManager manager;
        testenv::scheduler().runPending();
        ASSERT_FALSE(manager.isAuthorized());
        EXPECT_TRUE(fresh.eventQueries.isEmpty());

        QSignalSpy authorized(&manager, &CalendarManager::isAuthorizedChanged);
        manager.requestAccess();
        EXPECT_FALSE(manager.isAuthorized()) << "the answer arrives later, on the main queue";
        testenv::scheduler().runPending();
        // The answer is published once, whether it grants or not.
        EXPECT_EQ(authorized.count(), 1);
        EXPECT_EQ(manager.isAuthorized(), grant);
        EXPECT_EQ(fresh.eventQueries.size(), grant ? 1 : 0);

        manager.requestRemindersAccess();
        testenv::scheduler().runPending();
        EXPECT_EQ(manager.isRemindersAuthorized(), grant);
        EXPECT_EQ(titles(manager.reminders()), grant ? QStringList({"call"}) : QStringList());
        // Both requests reach the store, events first, in the order they were made.
        EXPECT_EQ(fresh.accessRequests, QList<EntityType>({EntityType::event, EntityType::reminder}));
    }
}

TEST_F(CalendarManagerTest, SelectingADayFetchesItsEventsOnlyWithAccess)
{
    store.eventStatus = AuthorizationStatus::fullAccess;
    store.addEvent("today", berlin(2024, 6, 1, 10), berlin(2024, 6, 1, 11));
    CalendarManager manager;
    scheduler.runPending();
    ASSERT_EQ(titles(manager.events()), QStringList({"today"}));

    QSignalSpy published(&manager, &CalendarManager::eventsChanged);
    // The selected date changes at once; the day's events are published only after the query
    // completes.
    manager.selectDate(berlin(2024, 6, 5, 15));
    EXPECT_EQ(manager.selectedDate(), berlin(2024, 6, 5, 15));
    scheduler.runPending();
    EXPECT_EQ(published.count(), 1);
    EXPECT_TRUE(manager.events().isEmpty()) << "a day without events publishes an empty list";

    manager.selectDate(berlin(2024, 6, 1, 9));
    scheduler.runPending();
    ASSERT_EQ(titles(manager.events()), QStringList({"today"}));

    // Without access the day still changes but the events stay.
    manager.setIsAuthorized(false);
    // Records the query count so the check below proves the unauthorized select queried nothing.
    const int queries = store.eventQueries.size();
    manager.selectDate(berlin(2024, 6, 5));
    scheduler.runPending();
    EXPECT_EQ(manager.selectedDate(), berlin(2024, 6, 5));
    EXPECT_EQ(titles(manager.events()), QStringList({"today"}));
    EXPECT_EQ(store.eventQueries.size(), queries);
}

TEST_F(CalendarManagerTest, DayRangeFollowsClockChanges)
{
    store.eventStatus = AuthorizationStatus::fullAccess;
    CalendarManager manager;
    scheduler.runPending();
    // Each case pairs a day with its local length: the spring change day runs 23 hours from
    // midnight to midnight, the autumn one 25, and an ordinary day 24, even when selected at
    // 23:59.
    const struct {
        QDateTime day;
        int hours;
    } cases[] = {
        {berlin(2024, 3, 31, 12), 23},
        {berlin(2024, 10, 27, 12), 25},
        {berlin(2024, 7, 14, 23, 59), 24},
    };
    for (const auto& c : cases) {
        manager.selectDate(c.day);
        scheduler.runPending();
        const auto& query = store.eventQueries.last();
        // The query starts at local midnight of the selected day, whatever time of day was
        // selected.
        EXPECT_EQ(query.startDate, berlin(c.day.toLocalTime().date().year(), c.day.toLocalTime().date().month(),
                                       c.day.toLocalTime().date().day()));
        EXPECT_EQ(query.startDate.secsTo(query.endDate), c.hours * 3600) << c.day.toString(Qt::ISODate).toStdString();
    }
}

TEST_F(CalendarManagerTest, ALateResultForAnEarlierDayIsNeverPublished)
{
    store.eventStatus = AuthorizationStatus::fullAccess;
    store.addEvent("monday", berlin(2024, 6, 3, 10), berlin(2024, 6, 3, 11));
    store.addEvent("tuesday", berlin(2024, 6, 4, 10), berlin(2024, 6, 4, 11));
    CalendarManager manager;
    scheduler.runPending();

    QList<QStringList> published;
    QObject::connect(&manager, &CalendarManager::eventsChanged, [&] { published << titles(manager.events()); });
    // Both queries are in flight when the first one finishes.
    manager.selectDate(berlin(2024, 6, 3, 12));
    manager.selectDate(berlin(2024, 6, 4, 12));
    scheduler.runPending();
    // Three queries are the launch fetch plus one per select; only the latest selection's result
    // is published, the earlier one is discarded rather than shown briefly.
    EXPECT_EQ(store.eventQueries.size(), 3);
    EXPECT_EQ(published, QList<QStringList>({{"tuesday"}}));
}

// Another application changed the calendar data: access is checked again and
// the lists fetched anew, once for a burst of changes, only the kind changed.
TEST_F(CalendarManagerTest, ChangesElsewhereFetchAgainOncePerBurst)
{
    store.eventStatus = AuthorizationStatus::fullAccess;
    store.reminderStatus = AuthorizationStatus::fullAccess;
    auto manager = std::make_unique<CalendarManager>();
    scheduler.runPending();
    ASSERT_EQ(store.eventQueries.size(), 1);
    ASSERT_EQ(store.reminderFetches, 1);

    store.addEvent("lunch", berlin(2024, 6, 1, 12), berlin(2024, 6, 1, 13));
    // Three notices before the queue runs cause one fetch, so the query count goes from one to two
    // and reminders are not fetched again.
    for (int i = 0; i < 3; ++i)
        store.changeElsewhere(EntityType::event);
    scheduler.runPending();
    EXPECT_EQ(store.eventQueries.size(), 2);
    EXPECT_EQ(store.reminderFetches, 1);
    EXPECT_EQ(titles(manager->events()), QStringList({"lunch"}));

    store.addReminder("call", std::nullopt);
    // A reminder change refetches reminders only; the event query count stays at two.
    store.changeElsewhere(EntityType::reminder);
    scheduler.runPending();
    EXPECT_EQ(store.eventQueries.size(), 2);
    EXPECT_EQ(titles(manager->reminders()), QStringList({"call"}));

    // With access gone, the change rechecks status, clears the flag and queries nothing.
    store.eventStatus = AuthorizationStatus::notDetermined;
    store.changeElsewhere(EntityType::event);
    scheduler.runPending();
    EXPECT_FALSE(manager->isAuthorized()) << "access lost elsewhere";
    EXPECT_EQ(store.eventQueries.size(), 2);

    // A manager made before the first one goes keeps hearing of changes.
    auto next = std::make_unique<CalendarManager>();
    manager.reset();
    scheduler.runPending();
    store.eventStatus = AuthorizationStatus::fullAccess;
    store.changeElsewhere(EntityType::event);
    scheduler.runPending();
    EXPECT_TRUE(next->isAuthorized());

    next.reset();
    store.changeElsewhere(EntityType::event);
    EXPECT_EQ(scheduler.pendingCount(), 0) << "a store outliving the tab's manager tells nobody";
}

TEST_F(CalendarManagerTest, ChangeMonthMovesOnlyTheShownMonth)
{
    // The day is clamped to the target month's length and the time of day kept: the 31st moved
    // into February gives the 29th in a leap year and the 28th otherwise, and minus thirteen steps
    // back one year and one month.
    const struct {
        QDateTime from;
        int by;
        QDateTime to;
    } cases[] = {
        {berlin(2024, 1, 31, 10), 1, berlin(2024, 2, 29, 10)},
        {berlin(2023, 1, 31, 10), 1, berlin(2023, 2, 28, 10)},
        {berlin(2024, 3, 15, 10), -1, berlin(2024, 2, 15, 10)},
        {berlin(2024, 3, 15, 10), 12, berlin(2025, 3, 15, 10)},
        {berlin(2024, 3, 15, 10), 0, berlin(2024, 3, 15, 10)},
        {berlin(2024, 1, 15, 10), -13, berlin(2022, 12, 15, 10)},
        // 02:30 does not exist on 31 March 2024 in Berlin; the month still moves.
        {berlin(2024, 1, 31, 2, 30), 2, berlin(2024, 3, 31, 3, 30)},
    };
    store.eventStatus = AuthorizationStatus::fullAccess;
    CalendarManager manager;
    scheduler.runPending();
    const QDateTime selected = manager.selectedDate();
    const int queries = store.eventQueries.size();
    for (const auto& c : cases) {
        // The spy is made after setCurrentMonth, so it counts only changeMonth's publication.
        manager.setCurrentMonth(c.from);
        QSignalSpy spy(&manager, &CalendarManager::currentMonthChanged);
        manager.changeMonth(c.by);
        EXPECT_EQ(spy.count(), 1) << "also an unchanged month is republished";
        EXPECT_EQ(manager.currentMonth(), c.to) << c.from.toString(Qt::ISODate).toStdString() << " by " << c.by;
    }
    // Month navigation leaves the selected day alone and makes no query.
    EXPECT_EQ(manager.selectedDate(), selected);
    EXPECT_EQ(store.eventQueries.size(), queries);
}

TEST_F(CalendarManagerTest, MonthGridDaysAndFirstWeekday)
{
    CalendarManager manager;
    manager.setCurrentMonth(berlin(2024, 3, 15, 10));
    // Mid-March stepped back one month lands on the leap February, whose grid has 29 days.
    manager.changeMonth(-1);
    QList<QDateTime> days = manager.daysInMonth();
    ASSERT_EQ(days.size(), 29);
    EXPECT_EQ(days.first(), berlin(2024, 2, 1));
    EXPECT_EQ(days.last(), berlin(2024, 2, 29));
    EXPECT_EQ(manager.firstWeekdayOfMonth(), 5) << "1 February 2024 is a Thursday";

    // firstWeekdayOfMonth counts Sunday as 1 through Saturday as 7; the Thursday above gives 5.
    const struct {
        QDateTime month;
        int days;
        int firstWeekday;
    } cases[] = {
        {berlin(2024, 9, 30, 23, 59), 30, 1},  // begins on a Sunday
        {berlin(2024, 6, 1), 30, 7},           // begins on a Saturday
        {berlin(2024, 3, 31, 12), 31, 6},      // holds the spring clock change
        {berlin(2023, 2, 10), 28, 4},
    };
    for (const auto& c : cases) {
        manager.setCurrentMonth(c.month);
        days = manager.daysInMonth();
        ASSERT_EQ(days.size(), c.days);
        // Every grid day is local midnight of its date, in order, even in the month whose change
        // night is an hour short.
        for (int i = 0; i < days.size(); ++i) {
            const QDateTime local = days[i].toLocalTime();
            EXPECT_EQ(local.time(), QTime(0, 0));
            EXPECT_EQ(local.date().day(), i + 1);
        }
        EXPECT_EQ(manager.firstWeekdayOfMonth(), c.firstWeekday);
    }
}

TEST_F(CalendarManagerTest, RemindersAreOpenOnesInDueOrderWithUndatedLast)
{
    store.reminderStatus = AuthorizationStatus::fullAccess;
    // A due date without a calendar; the expected order puts it after the undated reminder, among
    // reminders with no usable due.
    auto noCalendar = dueOn(2024, 6, 1);
    noCalendar.calendar.reset();
    auto inTokyo = dueOn(2024, 6, 2, 8);
    inTokyo.timeZone = QTimeZone("Asia/Tokyo"); // 01:00 in Berlin, before the date-only one below
    store.addReminder("undated", std::nullopt);
    store.addReminder("next week", dueOn(2024, 6, 8));
    // Completed reminders are left out.
    store.addReminder("done", dueOn(2024, 6, 1), true);
    store.addReminder("no calendar", noCalendar);
    store.addReminder("tomorrow 9", dueOn(2024, 6, 2, 9));
    store.addReminder("tokyo", inTokyo);
    store.addReminder("tomorrow", dueOn(2024, 6, 2));
    CalendarManager manager;
    scheduler.runPending();
    // Date-only dues sort as the start of their local day, so the date-only reminder precedes the
    // 01:00 Tokyo one and the 09:00 one.
    EXPECT_EQ(titles(manager.reminders()),
        QStringList({"tomorrow", "tokyo", "tomorrow 9", "next week", "undated", "no calendar"}));

    // A fetch that delivers nothing empties the list.
    store.deliverNoReminders = true;
    // Granting makes the request fetch, and that fetch delivers nothing.
    store.grantReminders = true;
    manager.requestRemindersAccess();
    scheduler.runPending();
    EXPECT_TRUE(manager.reminders().isEmpty());
}

TEST_F(CalendarManagerTest, WorkFinishingAfterTheStoreIsGoneIsDropped)
{
    store.eventStatus = AuthorizationStatus::fullAccess;
    store.reminderStatus = AuthorizationStatus::fullAccess;
    store.grantEvents = true;
    auto manager = std::make_unique<CalendarManager>();
    scheduler.runPending();
    manager->selectDate(berlin(2024, 6, 2));
    manager->requestAccess();
    manager->requestRemindersAccess();
    // The manager is destroyed with a day query and two access requests in flight; draining must
    // run their completions without it and leave nothing scheduled.
    manager.reset();
    scheduler.runPending();
    EXPECT_EQ(scheduler.pendingCount(), 0);
}

// The store over real files: what the panel sees at launch.
TEST_F(CalendarManagerTest, ReadsTheCalendarsFolderAtLaunch)
{
    // The store reads real files under a fresh temporary folder, where no calendars folder exists
    // yet.
    const QString root = testenv::makeTempDir(QStringLiteral("data")) + QStringLiteral("/calendars");
    platform::install<platform::EventStore>(std::make_shared<platform::VdirEventStore>(root));
    {
        CalendarManager manager;
        scheduler.runPending();
        EXPECT_FALSE(manager.isAuthorized()) << "no calendars folder yet";
        // Requesting reminder access creates the folder and grants access, with no reminders in
        // it.
        manager.requestRemindersAccess();
        scheduler.runPending();
        EXPECT_TRUE(manager.isRemindersAuthorized());
        EXPECT_TRUE(QFileInfo(root).isDir());
        EXPECT_TRUE(manager.reminders().isEmpty());
    }
    // Creates the subfolder, then wraps the body in a calendar object with CRLF line endings; a
    // failed ASSERT here only leaves the lambda.
    auto write = [&](const QString& name, const QByteArray& body) {
        QDir().mkpath(QFileInfo(root + "/" + name).absolutePath());
        QFile file(root + "/" + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("BEGIN:VCALENDAR\r\nVERSION:2.0\r\n" + body + "END:VCALENDAR\r\n");
    };
    write("home/late.ics", "BEGIN:VEVENT\r\nUID:l\r\nSUMMARY:Dinner\r\nDTSTART:20240601T170000Z\r\nEND:VEVENT\r\n");
    write("home/early.ics",
        "BEGIN:VEVENT\r\nUID:e\r\nSUMMARY:Run\r\nDTSTART;TZID=Europe/Berlin:20240601T070000\r\n"
        "RRULE:FREQ=DAILY\r\nEND:VEVENT\r\n");
    write("home/allday.ics", "BEGIN:VEVENT\r\nUID:a\r\nSUMMARY:Fair\r\nDTSTART;VALUE=DATE:20240601\r\nEND:VEVENT\r\n");
    write("tasks/1.ics", "BEGIN:VTODO\r\nUID:1\r\nSUMMARY:Later\r\nDUE;VALUE=DATE:20240610\r\nEND:VTODO\r\n");
    write("tasks/2.ics", "BEGIN:VTODO\r\nUID:2\r\nSUMMARY:Undated\r\nEND:VTODO\r\n");
    write("tasks/3.ics", "BEGIN:VTODO\r\nUID:3\r\nSUMMARY:Soon\r\nDUE:20240602T080000Z\r\nEND:VTODO\r\n");
    write("tasks/4.ics", "BEGIN:VTODO\r\nUID:4\r\nSUMMARY:Done\r\nDUE:20240601T080000Z\r\nSTATUS:COMPLETED\r\nEND:VTODO\r\n");
    // Cancelled with todoman ("todo cancel"), the file as it writes it.
    QFile cancelled(root + "/tasks/5.ics");
    ASSERT_TRUE(cancelled.open(QIODevice::WriteOnly));
    // Written directly with its own header, extra properties and a CANCELLED status; the expected
    // reminders below leave it out.
    cancelled.write("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:io.barrera.todoman\r\nBEGIN:VTODO\r\n"
                    "CREATED;VALUE=DATE-TIME:20261214T143819Z\r\nDTSTAMP;VALUE=DATE-TIME:20261214T143819Z\r\n"
                    "DUE;VALUE=DATE-TIME:20240701T100000Z\r\nLAST-MODIFIED;VALUE=DATE-TIME:20261214T143820Z\r\n"
                    "SEQUENCE:2\r\nSTATUS:CANCELLED\r\nSUMMARY:Renew passport\r\n"
                    "UID:df2600d2bcd042edbe230ede8b9ffa59@vm\r\nEND:VTODO\r\nEND:VCALENDAR\r\n");
    cancelled.close();

    CalendarManager manager;
    scheduler.runPending();
    EXPECT_TRUE(manager.isAuthorized());
    // The all-day event starts at local midnight, ahead of the 07:00 Berlin run and the 17:00 UTC
    // dinner, which is 19:00 in Berlin.
    EXPECT_EQ(titles(manager.events()), QStringList({"Fair", "Run", "Dinner"}));
    // Completed and cancelled to-dos are dropped; dated ones sort by due, undated last.
    EXPECT_EQ(titles(manager.reminders()), QStringList({"Soon", "Later", "Undated"}));
    manager.selectDate(berlin(2024, 6, 2, 12));
    scheduler.runPending();
    // Only the daily recurrence carries onto the next day; the single and all-day events do not.
    EXPECT_EQ(titles(manager.events()), QStringList({"Run"}));
}

} // namespace
