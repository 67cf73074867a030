/*
 * Integration tests that run the calendar tab against a real calendar service started by
 * TestCalendarService on the test program's own bus, joined with a calendars folder under
 * XDG_DATA_HOME. One service serves the whole suite; each test installs a real QtScheduler and a
 * JoinedEventStore of a folder store and a service store, and the destructor takes these apart in
 * reverse order, removes the service's calendars and the folder, and restores the fake platform
 * and the locale. Tests write iCalendar text through small helpers, open the tab, and poll until
 * the manager's list or the drawn rows reach the expected state, because every answer arrives
 * asynchronously. GateScheduler holds background work so a test can choose its order, and a helper
 * role runs the tab in a child process without the service.
 */
#include "CalendarTitles.h"
#include "CalendarZones.h"
#include "HelperRoles.h"
#include "LocalZone.h"
#include "SceneSearch.h"
#include "Stage.h"
#include "TestCalendarService.h"
#include "TestPlatform.h"

#include "calendar/CalendarManager.h"
#include "calendar/CalendarView.h"
#include "calendar/ListRow.h"
#include "platform/EdsEventStore.h"
#include "platform/JoinedEventStore.h"
#include "platform/Platform.h"
#include "platform/QtScheduler.h"
#include "platform/VdirEventStore.h"
#include "ui/Animator.h"
#include "ui/Colors.h"
#include "ui/View.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QSignalSpy>
#include <QTest>
#include <QTextStream>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

using platform::EntityType;

namespace {

// Formats a date in iCalendar's basic form, so 1 June 2024 gives "20240601"; callers append "T"
// and a time, with "Z" for UTC.
QByteArray day(const QDate& date)
{
    return date.toString(QStringLiteral("yyyyMMdd")).toLatin1();
}

// Placed after "DTSTART;" or "DUE;" so the local time that follows is read in that zone instead of
// UTC.
const QByteArray berlinZone = "TZID=/freeassociation.sourceforge.net/Europe/Berlin";

// An item as a calendar application stores it.
QByteArray item(const char* kind, const QByteArray& uid, const QByteArray& summary, const QByteArray& lines)
{
    // Lines end in CRLF as iCalendar requires; lines is spliced in unchanged just before END, so
    // each of its lines must already end in "\r\n".
    return QByteArray("BEGIN:") + kind + "\r\nUID:" + uid + "\r\nDTSTAMP:20240101T000000Z\r\nSUMMARY:" + summary + "\r\n"
        + lines + "END:" + kind + "\r\n";
}
QByteArray event(const QByteArray& uid, const QByteArray& summary, const QByteArray& lines)
{
    return item("VEVENT", uid, summary, lines);
}
QByteArray task(const QByteArray& uid, const QByteArray& summary, const QByteArray& lines = {})
{
    return item("VTODO", uid, summary, lines);
}

using testenv::titles;

// Walks the whole item tree depth first and keeps visible ListRows whose objectName matches. It
// recurses into every child, rows included, and returns them in tree order, which the tests
// compare as the order shown.
QList<ListRow*> rows(QGraphicsItem* root, const QString& name)
{
    QList<ListRow*> out;
    for (QGraphicsItem* child : root->childItems()) {
        if (auto* row = dynamic_cast<ListRow*>(child); row && row->objectName() == name && row->isVisible())
            out << row;
        out << rows(child, name);
    }
    return out;
}

// A calendar of the calendars folder, as command-line tools keep one.
void writeFolderEvent(const QString& calendar, const QByteArray& text)
{
    // Each calendar is its own subfolder of XDG_DATA_HOME/calendars with one file, so a second
    // write to the same calendar replaces its item. ASSERT_TRUE inside a void function only
    // returns from this function on failure.
    const QString folder = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/calendars/") + calendar;
    QDir().mkpath(folder);
    QFile file(folder + QStringLiteral("/item.ics"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Wraps the given components in a VCALENDAR with the version and product lines.
    file.write("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n" + text + "END:VCALENDAR\r\n");
}

// A worker queue that waits for the test: each task handed to it is held
// until the test runs it, on a thread of the pool.
class GateScheduler : public platform::QtScheduler {
public:
    // Instead of running work, queues it under the mutex, since work can be scheduled from any
    // thread; nothing runs until the test calls run or runAll.
    void background(Task task) override
    {
        std::lock_guard lock(mutex_);
        held_.push_back(std::move(task));
    }
    int held() const
    {
        std::lock_guard lock(mutex_);
        return static_cast<int>(held_.size());
    }
    // index counts from the oldest held task. The task is removed under the lock and handed to the
    // real pool after the lock is released, where it runs on a pool thread.
    void run(int index)
    {
        Task task;
        {
            std::lock_guard lock(mutex_);
            task = std::move(held_[static_cast<size_t>(index)]);
            held_.erase(held_.begin() + index);
        }
        QtScheduler::background(std::move(task));
    }
    // Rechecks the count each time, so tasks queued while earlier ones are being handed off are
    // released as well.
    void runAll()
    {
        while (held() > 0)
            run(0);
    }

private:
    // Mutable so that the const held() can lock it.
    mutable std::mutex mutex_;
    std::vector<Task> held_;
};

// The calendar service on a bus of the test program's own, the application's
// stores over it and the folder, in Berlin, in an American English locale.
class CalendarServiceTest : public testing::Test {
protected:
    // A single service is started for the whole suite; tests share it and clear its calendars
    // after each one.
    static void SetUpTestSuite() { service = new TestCalendarService; }
    static void TearDownTestSuite()
    {
        delete service;
        service = nullptr;
    }

    // The previous default locale is saved before it is replaced, so the destructor can restore
    // it. Animations are turned off, so geometry is final as soon as it is set.
    CalendarServiceTest() : previousLocale_(QLocale())
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        ui::Animator::setEnabled(false);
    }
    // Teardown runs in reverse of setup: the view goes before the manager it refers to, the
    // manager before its store is uninstalled, and the service's calendars and the folder are
    // cleared, so the next test starts with none.
    ~CalendarServiceTest() override
    {
        view.reset();
        manager.reset();
        platform::install<platform::EventStore>(nullptr);
        store.reset();
        // Skipped when the suite has no service object.
        if (service)
            service->removeCalendars();
        QDir(qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/calendars")).removeRecursively();
        testenv::installFakes();
        QLocale::setDefault(previousLocale_);
    }

    void SetUp() override
    {
        // Without a running service every test here would just time out, so the test stops at once
        // and shows the service's error.
        ASSERT_TRUE(service->isRunning()) << service->error().toStdString();
        // The same real scheduler drives the manager and the service store.
        platform::install<platform::Scheduler>(scheduler);
        store = std::make_shared<platform::JoinedEventStore>(
            std::make_shared<platform::VdirEventStore>(), std::make_shared<platform::EdsEventStore>(scheduler));
        platform::install<platform::EventStore>(store);
    }

    // The tab as the user opens it.
    void open()
    {
        // The manager is created first and starts its queries; the view only draws it, at the
        // stage's full 450 by 320 size.
        manager = std::make_unique<CalendarManager>();
        view = std::make_unique<CalendarView>(*manager, [] {});
        stage.scene.addItem(view.get());
        view->setGeometry(QRectF(0, 0, 450, 320));
    }

    // Keeps processing events until the condition holds or 20 seconds pass, and returns whether it
    // held.
    bool waitFor(const std::function<bool()>& condition) { return QTest::qWaitFor(condition, 20000); }

    // Titles of the rows actually drawn and visible, as opposed to the manager's list.
    QStringList shownEvents() const
    {
        QStringList out;
        for (ListRow* row : rows(view.get(), QStringLiteral("eventRow")))
            out << row->title();
        return out;
    }

    QString calendar(const QString& name, const QString& color, EntityType type = EntityType::event)
    {
        const QString uid = service->addCalendar(name, color, type);
        // An EXPECT rather than an ASSERT, so the test goes on with an empty uid and fails at its
        // first use.
        EXPECT_FALSE(uid.isEmpty()) << service->error().toStdString();
        return uid;
    }

    static inline TestCalendarService* service = nullptr;
    LocalZone zone{"Europe/Berlin"};
    std::shared_ptr<platform::QtScheduler> scheduler = std::make_shared<platform::QtScheduler>();
    std::shared_ptr<platform::JoinedEventStore> store;
    std::unique_ptr<CalendarManager> manager;
    testenv::Stage stage{QSize(450, 320)};
    std::unique_ptr<CalendarView> view;
    // Read once per test, so every item written and every query made use the same day.
    const QDate today = QDate::currentDate();

private:
    QLocale previousLocale_;
};

// A calendar application stored a day: a meeting with its place, notes and
// link in a named zone, an all-day event, a weekly series whose occurrence
// falls today, a series whose occurrence today was moved to tomorrow, and an
// event of tomorrow. Today's list shows the folder's event among them, in
// start order, each with its calendar's name and colour.
TEST_F(CalendarServiceTest, TodaysEventsShowBesideTheFoldersWithTheirCalendar)
{
    // Written at 08:00 in the Berlin zone, so it sorts before the service's 10:00 Berlin meeting.
    writeFolderEvent(QStringLiteral("home"),
        event("dentist", "Dentist", "DTSTART;" + berlinZone + ":" + day(today) + "T080000\r\nDURATION:PT1H\r\n"));
    const QString work = calendar(QStringLiteral("Work"), QStringLiteral("#e01b24"));
    const QList<QByteArray> items = {
        event("planning", "Planning",
            "DTSTART;" + berlinZone + ":" + day(today) + "T100000\r\nDTEND;" + berlinZone + ":" + day(today)
                + "T110000\r\nLOCATION:Room 4\r\nDESCRIPTION:Bring the numbers\r\nURL:https://example.org/plan\r\n"),
        event("sync", "Weekly sync",
            "DTSTART:" + day(today.addDays(-21)) + "T130000Z\r\nDTEND:" + day(today.addDays(-21))
                + "T140000Z\r\nRRULE:FREQ=WEEKLY\r\n"),
        event("holiday", "Holiday",
            "DTSTART;VALUE=DATE:" + day(today) + "\r\nDTEND;VALUE=DATE:" + day(today.addDays(1)) + "\r\n"),
        event("review", "Review", "DTSTART:" + day(today.addDays(1)) + "T090000Z\r\nDURATION:PT1H\r\n"),
        event("moved", "Moved", "DTSTART:" + day(today.addDays(-14)) + "T090000Z\r\nDURATION:PT1H\r\nRRULE:FREQ=WEEKLY\r\n"),
    };
    for (const QByteArray& text : items)
        ASSERT_EQ(service->add(work, text), QString());
    // RECURRENCE-ID names today's 09:00 UTC occurrence of "moved" and gives it a new start
    // tomorrow at 12:00 UTC, taking it off today's list.
    ASSERT_EQ(service->modify(work,
                  event("moved", "Moved",
                      "RECURRENCE-ID:" + day(today) + "T090000Z\r\nDTSTART:" + day(today.addDays(1))
                          + "T120000Z\r\nDURATION:PT1H\r\n"),
                  true),
        QString());

    open();
    // All-day first, then Dentist at 08:00 and Planning at 10:00 local, then the sync at 13:00
    // UTC; Review and the moved occurrence belong to tomorrow.
    const QStringList expected{"Holiday", "Dentist", "Planning", "Weekly sync"};
    ASSERT_TRUE(waitFor([&] { return titles(manager->events()) == expected; })) << titles(manager->events()).join(", ").toStdString();
    EXPECT_EQ(shownEvents(), expected);

    const auto events = manager->events();
    EXPECT_TRUE(events[0]->isAllDay);
    // An all-day event starts at local midnight, stored as UTC.
    EXPECT_EQ(events[0]->startDate, today.startOfDay().toUTC());
    EXPECT_EQ(events[1]->calendar->title, QStringLiteral("home"));
    const auto& planning = *events[2];
    EXPECT_EQ(planning.startDate, QDateTime(today, QTime(10, 0), Qt::LocalTime).toUTC());
    EXPECT_EQ(planning.endDate, QDateTime(today, QTime(11, 0), Qt::LocalTime).toUTC());
    EXPECT_EQ(planning.location, QStringLiteral("Room 4"));
    EXPECT_EQ(planning.notes, QStringLiteral("Bring the numbers"));
    EXPECT_EQ(planning.URL, QUrl(QStringLiteral("https://example.org/plan")));
    EXPECT_EQ(planning.calendar->title, QStringLiteral("Work"));
    EXPECT_EQ(planning.calendar->color, QColor(0xe0, 0x1b, 0x24));
    // Written in UTC, so compared in UTC without conversion.
    EXPECT_EQ(events[3]->startDate, QDateTime(today, QTime(13, 0), Qt::UTC));
    // Row 2 is Planning's, so its bar carries the Work calendar's colour.
    EXPECT_EQ(rows(view.get(), QStringLiteral("eventRow"))[2]->markColor(), QColor(0xe0, 0x1b, 0x24)) << "the calendar's bar";
    EXPECT_TRUE(manager->isAuthorized());

    manager->selectDate(QDateTime(today.addDays(1), QTime(12, 0), Qt::LocalTime).toUTC());
    // Tomorrow holds Review at 09:00 UTC and the moved occurrence at 12:00 UTC, in that order.
    EXPECT_TRUE(waitFor([&] { return titles(manager->events()) == QStringList({"Review", "Moved"}); }))
        << "tomorrow: " << titles(manager->events()).join(", ").toStdString();
}

// A task list's open tasks are the reminders: dated ones by due date, the
// overdue one in red, the undated last; finished and cancelled ones never.
TEST_F(CalendarServiceTest, ATaskListsOpenTasksAreTheReminders)
{
    const QString errands = calendar(QStringLiteral("Errands"), QStringLiteral("#2ec27e"), EntityType::reminder);
    const QList<QByteArray> tasks = {
        task("someday", "Someday"),
        task("mum", "Call mum", "DUE;" + berlinZone + ":" + day(today.addDays(1)) + "T170000\r\n"),
        task("rent", "Pay rent", "DUE;VALUE=DATE:" + day(today.addDays(-1)) + "\r\n"),
        task("taxes", "Filed taxes", "STATUS:COMPLETED\r\nCOMPLETED:20240101T120000Z\r\nPERCENT-COMPLETE:100\r\n"),
        task("trip", "Cancelled trip", "STATUS:CANCELLED\r\n"),
    };
    for (const QByteArray& text : tasks)
        ASSERT_EQ(service->add(errands, text), QString());

    open();
    // Yesterday's date-only due date comes before tomorrow's 17:00; the undated task is last, and
    // the completed and cancelled tasks are absent.
    const QStringList expected{"Pay rent", "Call mum", "Someday"};
    ASSERT_TRUE(waitFor([&] { return titles(manager->reminders()) == expected; }))
        << titles(manager->reminders()).join(", ").toStdString();
    const auto reminders = manager->reminders();
    // A due time written in the Berlin zone comes back as the matching UTC instant.
    EXPECT_EQ(reminders[1]->dueDateComponents->date(), QDateTime(today.addDays(1), QTime(17, 0), Qt::LocalTime).toUTC());
    EXPECT_EQ(reminders[0]->calendar->title, QStringLiteral("Errands"));
    EXPECT_EQ(reminders[0]->calendar->color, QColor(0x2e, 0xc2, 0x7e));

    auto* tab = testenv::findItem<ui::View>(view.get(), QStringLiteral("CalendarView.remindersTab"));
    ASSERT_TRUE(tab);
    // Clicks the tab's centre through the stage's real view, with the item point mapped by the
    // stage into the viewport.
    QTest::mouseClick(stage.view.viewport(), Qt::LeftButton, {}, stage.at(tab, tab->boundingRect().center()));
    ASSERT_TRUE(waitFor([&] { return rows(view.get(), QStringLiteral("reminderRow")).size() == 3; }));
    const auto shown = rows(view.get(), QStringLiteral("reminderRow"));
    EXPECT_EQ(shown[0]->title(), QStringLiteral("Pay rent"));
    EXPECT_EQ(shown[0]->detailColor(), ui::colors::red()) << "overdue";
    EXPECT_NE(shown[1]->detailColor(), ui::colors::red());
    // A reminder with no due date shows no detail text.
    EXPECT_TRUE(shown[2]->detail().isEmpty()) << "no date, no due line";
}

// Another application adds, changes and removes events, finishes a task and
// renames a calendar while the tab is open: each reaches it without a click.
TEST_F(CalendarServiceTest, ChangesMadeElsewhereReachTheOpenTab)
{
    const QString work = calendar(QStringLiteral("Work"), QStringLiteral("#e01b24"));
    const QString errands = calendar(QStringLiteral("Errands"), QStringLiteral("#2ec27e"), EntityType::reminder);
    const QByteArray at10 = "DTSTART:" + day(today) + "T100000Z\r\nDURATION:PT1H\r\n";
    ASSERT_EQ(service->add(work, event("planning", "Planning", at10)), QString());
    ASSERT_EQ(service->add(errands, task("mum", "Call mum")), QString());
    open();
    // Both lists must be loaded before the outside changes start, so each later wait sees only the
    // effect of one change.
    ASSERT_TRUE(waitFor([&] { return shownEvents() == QStringList({"Planning"}) && manager->reminders().size() == 1; }));

    ASSERT_EQ(service->add(work, event("late", "Late addition", "DTSTART:" + day(today) + "T150000Z\r\nDURATION:PT1H\r\n")),
        QString());
    EXPECT_TRUE(waitFor([&] { return shownEvents() == QStringList({"Planning", "Late addition"}); }));

    ASSERT_EQ(service->modify(work, event("planning", "Planning, moved", "DTSTART:" + day(today) + "T160000Z\r\nDURATION:PT1H\r\n")),
        QString());
    // Moving Planning to 16:00 UTC puts it after the 15:00 late addition.
    EXPECT_TRUE(waitFor([&] { return shownEvents() == QStringList({"Late addition", "Planning, moved"}); }))
        << shownEvents().join(", ").toStdString() << " / " << titles(manager->events()).join(", ").toStdString();

    ASSERT_EQ(service->remove(work, QStringLiteral("late")), QString());
    EXPECT_TRUE(waitFor([&] { return shownEvents() == QStringList({"Planning, moved"}); }));

    // Today's occurrence of a weekly series moves to tomorrow.
    ASSERT_EQ(service->add(work, event("sync", "Sync", "DTSTART:" + day(today.addDays(-7)) + "T120000Z\r\nDURATION:PT1H\r\nRRULE:FREQ=WEEKLY\r\n")),
        QString());
    EXPECT_TRUE(waitFor([&] { return shownEvents() == QStringList({"Sync", "Planning, moved"}); }));
    ASSERT_EQ(service->modify(work,
                  event("sync", "Sync", "RECURRENCE-ID:" + day(today) + "T120000Z\r\nDTSTART:" + day(today.addDays(1))
                          + "T120000Z\r\nDURATION:PT1H\r\n"),
                  true),
        QString());
    // Today's occurrence, moved to tomorrow, leaves today's list.
    EXPECT_TRUE(waitFor([&] { return shownEvents() == QStringList({"Planning, moved"}); }));
    manager->selectDate(QDateTime(today.addDays(7), QTime(12, 0), Qt::LocalTime).toUTC());
    // A week on, the series still shows, so moving one occurrence changed only that one.
    EXPECT_TRUE(waitFor([&] { return shownEvents() == QStringList({"Sync"}); })) << "the series goes on";
    // Back to today before removing the series, so the wait below checks today's list.
    manager->selectDate(QDateTime(today, QTime(12, 0), Qt::LocalTime).toUTC());
    ASSERT_EQ(service->remove(work, QStringLiteral("sync")), QString());
    EXPECT_TRUE(waitFor([&] { return shownEvents() == QStringList({"Planning, moved"}); }));

    ASSERT_EQ(service->modify(errands, task("mum", "Call mum", "STATUS:COMPLETED\r\nCOMPLETED:20240101T120000Z\r\n")), QString());
    // Marking the task completed takes it out of the reminders.
    EXPECT_TRUE(waitFor([&] { return manager->reminders().isEmpty(); }));

    service->setCalendar(work, QStringLiteral("Office"), QStringLiteral("#3584e4"));
    EXPECT_TRUE(waitFor([&] {
        const auto events = manager->events();
        // The event keeps its place but now reports the renamed calendar.
        return events.size() == 1 && events[0]->calendar->title == QLatin1String("Office");
    }));
    EXPECT_EQ(rows(view.get(), QStringLiteral("eventRow")).value(0)->markColor(), QColor(0x35, 0x84, 0xe4));
}

// A calendar whose backend cannot open is left out with one line; the other
// calendars show as ever.
TEST_F(CalendarServiceTest, ACalendarThatCannotOpenIsSkippedWithOneLine)
{
    // The service accepts the calendar and returns a uid even though its backend does not exist;
    // the failure shows only when the calendar is opened.
    const QString broken = service->addCalendar(QStringLiteral("Broken"), QStringLiteral("#000000"), EntityType::event,
        QStringLiteral("no-such-backend"));
    ASSERT_FALSE(broken.isEmpty());
    const QString work = calendar(QStringLiteral("Work"), QStringLiteral("#e01b24"));
    ASSERT_EQ(service->add(work, event("planning", "Planning", "DTSTART:" + day(today) + "T100000Z\r\nDURATION:PT1H\r\n")),
        QString());
    open();
    ASSERT_TRUE(waitFor([&] { return shownEvents() == QStringList({"Planning"}); }));
    ASSERT_TRUE(waitFor([&] { return !testenv::logLines().filter(QStringLiteral("\"Broken\"")).isEmpty(); }));
    // Another query of the same calendars logs nothing more.
    QSignalSpy published(manager.get(), &CalendarManager::eventsChanged);
    // Selecting the date already shown sends a fresh query of the same calendars; the wait on
    // eventsChanged shows it finished.
    manager->selectDate(manager->selectedDate());
    ASSERT_TRUE(waitFor([&] { return published.count() > 0; }));
    // The log still names the broken calendar once, so the failure is not logged again for every
    // query.
    EXPECT_EQ(testenv::logLines().filter(QStringLiteral("\"Broken\"")).size(), 1) << testenv::logLines().join('\n').toStdString();
    // The calendar that cannot open is not listed among the store's calendars.
    for (const auto& calendar : store->calendars(EntityType::event))
        EXPECT_NE(calendar->title, QStringLiteral("Broken"));
}

// Items from the service go through the reader of calendar files: a series
// that repeats every second is cut short at the same cap, and a zone whose
// rules cannot be expanded in bounded time is read as local time, each with
// one line.
TEST_F(CalendarServiceTest, ServiceItemsMeetTheLimitsOfCalendarFiles)
{
    const QString work = calendar(QStringLiteral("Work"), QStringLiteral("#e01b24"));
    // A series repeating every second from midnight today; the test expects exactly 2000 of its
    // occurrences.
    ASSERT_EQ(service->add(work, event("tick", "Tick", "DTSTART:" + day(today) + "T000000Z\r\nRRULE:FREQ=SECONDLY\r\n")),
        QString());
    // A zone whose standard observance repeats every day since 1970, which the test expects to be
    // read as local time rather than expanded.
    const QByteArray hostileZone = "BEGIN:VTIMEZONE\r\nTZID:Nowhere/Daily\r\nBEGIN:STANDARD\r\nDTSTART:19700101T000000\r\n"
                                   "RRULE:FREQ=DAILY\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0000\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n";
    ASSERT_EQ(service->addZone(work, hostileZone), QString());
    ASSERT_EQ(service->add(work, event("noon", "Noon", "DTSTART;TZID=Nowhere/Daily:" + day(today) + "T120000\r\nDURATION:PT1H\r\n")),
        QString());
    open();
    // Waits for Noon rather than for the count, since Tick's occurrences and Noon may arrive at
    // different times.
    ASSERT_TRUE(waitFor([&] { return titles(manager->events()).contains(QStringLiteral("Noon")); }))
        << titles(manager->events()).size() << " events; " << testenv::logLines().join(QLatin1Char('\n')).toStdString();
    const auto events = manager->events();
    EXPECT_EQ(titles(events).count(QStringLiteral("Tick")), 2000) << "one series holds at most its cap";
    for (const auto& e : events) {
        if (e->title == QLatin1String("Noon")) {
            EXPECT_EQ(e->startDate, QDateTime(today, QTime(12, 0), Qt::LocalTime).toUTC()) << "read as local time";
        }
    }
    // Each limit is logged once.
    EXPECT_EQ(testenv::logLines().filter(QStringLiteral("cut short")).size(), 1) << testenv::logLines().join('\n').toStdString();
    EXPECT_EQ(testenv::logLines().filter(QStringLiteral("Nowhere/Daily")).size(), 1) << testenv::logLines().join('\n').toStdString();
}

// A calendar whose items take long to read holds up no other: while the ten
// new events of a subscribed calendar, each with its own copy of a zone of
// 800 observances, are still being read, another calendar's new event
// already reaches the queries. The zone is beyond the budget: its events are
// read as local time, said once.
TEST_F(CalendarServiceTest, ASlowCalendarHoldsUpNoOtherCalendarsChanges)
{
    LocalZone tokyo("Asia/Tokyo");
    const QString subscribed = calendar(QStringLiteral("Subscribed"), QStringLiteral("#c061cb"));
    const QString other = calendar(QStringLiteral("Other"), QStringLiteral("#3584e4"));
    ASSERT_EQ(service->addZone(subscribed, zoneWithObservances("Custom/Subscribed", 800)), QString());
    // A separate service store whose background work waits for the test, so the order of reads is
    // set here rather than by the pool.
    auto gate = std::make_shared<GateScheduler>();
    auto eds = std::make_shared<platform::EdsEventStore>(gate);
    // Releasing held work on each poll lets the store open both calendars; the wait ends once both
    // are listed.
    ASSERT_TRUE(waitFor([&] {
        gate->runAll();
        int both = 0;
        for (const auto& c : eds->calendars(EntityType::event))
            both += c->calendarIdentifier == subscribed || c->calendarIdentifier == other ? 1 : 0;
        return both == 2;
    }));
    // Queries the gated store directly for the local day, without any manager.
    const auto todays = [&] {
        return titles(eds->eventsMatching(platform::EventStore::predicateForEvents(
            today.startOfDay().toUTC(), today.addDays(1).startOfDay().toUTC(), eds->calendars(EntityType::event))));
    };
    for (int i = 0; i < 10; ++i) {
        ASSERT_EQ(service->add(subscribed,
                      event("slow-" + QByteArray::number(i), "Slow",
                          "DTSTART;TZID=Custom/Subscribed:" + day(today) + "T090000\r\nDURATION:PT1H\r\n")),
            QString());
    }
    // The ten additions to the subscribed calendar are waiting as a single held task.
    ASSERT_TRUE(waitFor([&] { return gate->held() == 1; })) << "the subscribed calendar's events are read off the service's thread";
    ASSERT_EQ(service->add(other, event("quick", "Quick", "DTSTART:" + day(today) + "T120000Z\r\nDURATION:PT1H\r\n")), QString());
    // The other calendar's addition is held as a task of its own, second in the queue.
    ASSERT_TRUE(waitFor([&] { return gate->held() == 2; }));
    // Runs only the newer task, the other calendar's, while the slow read stays held.
    gate->run(1);
    // Quick shows and no Slow does, so the held read blocked no other calendar.
    EXPECT_TRUE(waitFor([&] { return todays() == QStringList({"Quick"}); })) << todays().join(", ").toStdString();

    // Releases whatever is held on each poll until all ten Slow events are in.
    ASSERT_TRUE(waitFor([&] {
        gate->runAll();
        return todays().count(QStringLiteral("Slow")) == 10;
    })) << todays().join(", ").toStdString();
    const auto events = eds->eventsMatching(platform::EventStore::predicateForEvents(
        today.startOfDay().toUTC(), today.addDays(1).startOfDay().toUTC(), eds->calendars(EntityType::event)));
    for (const auto& e : events) {
        if (e->title == QLatin1String("Slow")) {
            EXPECT_EQ(e->startDate, QDateTime(today, QTime(9, 0), Qt::LocalTime).toUTC());
        }
    }
    // The zone is named once for all ten events that use it.
    EXPECT_EQ(testenv::logLines().filter(QStringLiteral("\"Custom/Subscribed\" has too many clock changes")).size(), 1)
        << testenv::logLines().join('\n').toStdString();
}

// An import of many events into an open calendar (a sync, a file dropped on
// a calendar app) is announced in a few notifications, not one for each event:
// each notification makes the tab query the whole day again.
TEST_F(CalendarServiceTest, AnImportIsAnnouncedInAFewNotificationsNotOnePerEvent)
{
    const QString work = calendar(QStringLiteral("Work"), QStringLiteral("#e01b24"));
    // A service store of its own, so its change handler can count notices without the manager's
    // queries in between.
    auto eds = std::make_shared<platform::EdsEventStore>(scheduler);
    // Atomic, so the count can be updated from whatever thread the handler is called on while the
    // test reads it.
    std::atomic<int> heard{0};
    eds->setChangeHandler([&heard](EntityType type) {
        if (type == EntityType::event)
            ++heard;
    });
    const auto todays = [&] {
        const auto calendars = eds->calendars(EntityType::event);
        return eds->eventsMatching(platform::EventStore::predicateForEvents(
                   today.startOfDay().toUTC(), today.addDays(1).startOfDay().toUTC(), calendars))
            .size();
    };
    ASSERT_TRUE(waitFor([&] { return !eds->calendars(EntityType::event).isEmpty(); }));
    constexpr int count = 400;
    QList<QByteArray> items;
    for (int i = 0; i < count; ++i) {
        // Starts spread over one hour: i % 60 * 100 adds whole minutes, so i = 0 gives 100000
        // (10:00:00) and i = 59 gives 105900 (10:59:00).
        items << event("import-" + QByteArray::number(i), "Imported",
            "DTSTART:" + day(today) + "T" + QByteArray::number(100000 + i % 60 * 100) + "Z\r\nDURATION:PT5M\r\n");
    }
    // Reset after calendar discovery, so only the import's notices are counted.
    heard = 0;
    ASSERT_EQ(service->addAll(work, items), QString());
    ASSERT_TRUE(waitFor([&] { return todays() == count; })) << todays();
    // Fewer than 100 notices for 400 events.
    EXPECT_LT(heard.load(), count / 4) << "notifications for one import of " << count << " events";
    // The handler captures heard by reference, so it is cleared before heard goes out of scope.
    eds->setChangeHandler({});
}

// The service's processes end (an update, a crash) and start again on the
// next request: the tab opens its calendars again and goes on following them.
TEST_F(CalendarServiceTest, TheTabFollowsTheServiceThroughARestart)
{
    const QString work = calendar(QStringLiteral("Work"), QStringLiteral("#e01b24"));
    ASSERT_EQ(service->add(work, event("planning", "Planning", "DTSTART:" + day(today) + "T100000Z\r\nDURATION:PT1H\r\n")),
        QString());
    open();
    ASSERT_TRUE(waitFor([&] { return shownEvents() == QStringList({"Planning"}); }));
    // The new event below is added after the service's processes stop; the tab must still show it.
    service->stopService();
    ASSERT_EQ(service->add(work, event("late", "Late call", "DTSTART:" + day(today) + "T150000Z\r\nDURATION:PT1H\r\n")),
        QString());
    EXPECT_TRUE(waitFor([&] { return shownEvents() == QStringList({"Planning", "Late call"}); }))
        << shownEvents().join(", ").toStdString();
    // The store logs that it reopened the calendar.
    EXPECT_FALSE(testenv::logLines().filter(QStringLiteral("closed \"Work\"; opening it again")).isEmpty());
}

// ---- without the service

// Runs the tab over a calendars folder with one event on a session bus
// without the service, or on no session bus at all, and tells what it saw.
testenv::HelperRole withoutService("calendar-without-service", [](const QStringList& arguments) {
    // The zone is set in the environment before the bus's threads start, which read it.
    LocalZone zone("Europe/Berlin");
    // The bus lives until the role returns, so the whole run happens on it.
    std::unique_ptr<TestCalendarService> bus;
    // With this argument a bus is started without the calendar service; exit code 3 says the bus
    // itself failed.
    if (arguments.value(0) == QLatin1String("bus-without-service")) {
        bus = std::make_unique<TestCalendarService>(false);
        if (!bus->isRunning())
            return 3;
    } else {
        // Otherwise no session bus address or display is left, so no session bus can be found.
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        qunsetenv("DISPLAY");
    }
    const QDate today = QDate::currentDate();
    writeFolderEvent(QStringLiteral("home"), event("dentist", "Dentist", "DTSTART:" + day(today) + "T080000Z\r\nDURATION:PT1H\r\n"));
    auto scheduler = std::make_shared<platform::QtScheduler>();
    platform::install<platform::Scheduler>(scheduler);
    auto service = std::make_shared<platform::EdsEventStore>(scheduler);
    platform::install<platform::EventStore>(
        std::make_shared<platform::JoinedEventStore>(std::make_shared<platform::VdirEventStore>(), service));
    {
        CalendarManager manager;
        // Ends once the folder's event is listed and the service store has decided its access
        // status.
        const bool settled = QTest::qWaitFor([&] {
            return !manager.events().isEmpty()
                && service->authorizationStatus(EntityType::event) != platform::AuthorizationStatus::notDetermined;
        }, 20000);
        // The parent reads these key:value lines; every log line is printed with a "log:" prefix
        // so it can be counted.
        QTextStream out(stdout);
        out << "settled:" << settled << '\n';
        out << "events:" << titles(manager.events()).join(',') << '\n';
        out << "authorized:" << manager.isAuthorized() << '\n';
        for (const QString& line : testenv::logLines())
            out << "log:" << line << '\n';
    }
    // Uninstalled after the manager's scope has closed.
    platform::install<platform::EventStore>(nullptr);
    return 0;
});

TEST(CalendarWithoutServiceTest, TheFoldersCalendarsShowWithOneLine)
{
    for (const QString& situation : {QStringLiteral("bus-without-service"), QStringLiteral("no-session-bus")}) {
        SCOPED_TRACE(situation.toStdString());
        // Each situation runs in a child process, so its environment changes and bus do not touch
        // this test process.
        auto child = testenv::startHelperRole(QStringLiteral("calendar-without-service"), {situation});
        ASSERT_TRUE(child->waitForFinished(60000));
        ASSERT_EQ(child->exitCode(), 0);
        const QStringList lines = QString::fromUtf8(child->readAllStandardOutput()).split(QLatin1Char('\n'));
        EXPECT_TRUE(lines.contains(QStringLiteral("settled:1"))) << lines.join('\n').toStdString();
        EXPECT_TRUE(lines.contains(QStringLiteral("events:Dentist")));
        EXPECT_TRUE(lines.contains(QStringLiteral("authorized:1")));
        // Exactly one log line in each situation, and it is the one saying the service is not
        // available.
        EXPECT_EQ(lines.filter(QStringLiteral("log:")).size(), 1) << lines.join('\n').toStdString();
        EXPECT_EQ(lines.filter(QStringLiteral("calendar service is not available")).size(), 1);
    }
}

} // namespace
