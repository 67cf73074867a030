/*
 * Drives VdirEventStore over temporary folders of .ics files and checks what its queries return:
 * folders as calendars, events expanded into day views, to-dos as reminders, and the single log
 * line each oddity earns. Each test writes files through the fixture's write and then asks through
 * eventsOn, day, wrongWindow or reminders, so every query must see the files as they stood just
 * before it. Several tests hold the store's recurrence expansion against a plain model of
 * libical's answers (PlainRule with firstAnswer) or against libical's own iterator. Loops over
 * cases make a new root and store for each case and clear the log, so lines and kept results of
 * one case cannot reach the next.
 */
#include "CalendarZones.h"
#include "FakeScheduler.h"
#include "LocalZone.h"
#include "TestPlatform.h"

#include "platform/VdirEventStore.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <gtest/gtest.h>

#include <libical/ical.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <thread>

using platform::AuthorizationStatus;
using platform::EntityType;

namespace {

// Wraps components in a minimal VCALENDAR with VERSION and PRODID; `body` must already end in
// CRLF, since nothing is inserted before END:VCALENDAR.
QByteArray calendar(const QByteArray& body)
{
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n" + body + "END:VCALENDAR\r\n";
}

// Wraps property lines in BEGIN and END:VEVENT; each line in `lines` must carry its own CRLF,
// because the strings are joined as they are.
QByteArray vevent(const QByteArray& lines)
{
    return "BEGIN:VEVENT\r\n" + lines + "END:VEVENT\r\n";
}

// A weekly event as khal 0.10 writes it ("khal new -r weekly 2024-06-03 14:00 15:00 ..."
// in Berlin): its VTIMEZONE holds only the two clock changes of 2024.
const QByteArray khalWeekly =
    "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//PIMUTILS.ORG//NONSGML khal / icalendar //EN\r\n"
    "BEGIN:VTIMEZONE\r\nTZID:Europe/Berlin\r\nBEGIN:DAYLIGHT\r\nDTSTART;VALUE=DATE-TIME:20240331T030000\r\n"
    "TZNAME:CEST\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\nEND:DAYLIGHT\r\nBEGIN:STANDARD\r\n"
    "DTSTART;VALUE=DATE-TIME:20241027T020000\r\nTZNAME:CET\r\nTZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\n"
    "END:STANDARD\r\nEND:VTIMEZONE\r\nBEGIN:VEVENT\r\nSUMMARY:Weekly sync\r\n"
    "DTSTART;TZID=Europe/Berlin;VALUE=DATE-TIME:20240603T140000\r\n"
    "DTEND;TZID=Europe/Berlin;VALUE=DATE-TIME:20240603T150000\r\nDTSTAMP;VALUE=DATE-TIME:20261214T143808Z\r\n"
    "UID:XQ3I8W616FSWP9VJG3EXLAMFP1AIVXYJX6ZS\r\nRRULE:FREQ=WEEKLY\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";

// A to-do as todoman 4 writes it after "todo cancel".
const QByteArray todomanCancelled =
    "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:io.barrera.todoman\r\nBEGIN:VTODO\r\n"
    "CREATED;VALUE=DATE-TIME:20261214T143819Z\r\nDTSTAMP;VALUE=DATE-TIME:20261214T143819Z\r\n"
    "DUE;VALUE=DATE-TIME:20240701T100000Z\r\nLAST-MODIFIED;VALUE=DATE-TIME:20261214T143820Z\r\nSEQUENCE:2\r\n"
    "STATUS:CANCELLED\r\nSUMMARY:Renew passport\r\nUID:df2600d2bcd042edbe230ede8b9ffa59@vm\r\nEND:VTODO\r\n"
    "END:VCALENDAR\r\n";

// New York's rules, for zones the system does not know by name.
QByteArray newYorkRules(const QByteArray& tzid)
{
    // Two yearly observances: the second Sunday of March moves to UTC-4 and the first Sunday of
    // November back to UTC-5. With them, a TZID the system database lacks still resolves by the
    // file's own rules in any year.
    return "BEGIN:VTIMEZONE\r\nTZID:" + tzid + "\r\nBEGIN:DAYLIGHT\r\nTZOFFSETFROM:-0500\r\n"
        "TZOFFSETTO:-0400\r\nDTSTART:19700308T020000\r\nRRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=2SU\r\n"
        "END:DAYLIGHT\r\nBEGIN:STANDARD\r\nTZOFFSETFROM:-0400\r\nTZOFFSETTO:-0500\r\n"
        "DTSTART:19701101T020000\r\nRRULE:FREQ=YEARLY;BYMONTH=11;BYDAY=1SU\r\nEND:STANDARD\r\n"
        "END:VTIMEZONE\r\n";
}

// Every test runs in Berlin (clocks change on 31 March and 27 October 2024)
// over a fresh calendars folder.
class VdirEventStoreTest : public testing::Test {
protected:
    // Held for the whole fixture; every expected local time below that is not the test's own
    // LocalZone assumes Berlin, so June times read UTC+2 and winter times UTC+1.
    LocalZone zone{"Europe/Berlin"};
    // A new folder for each test, so no file written by another test can reach this store.
    QString root = testenv::makeTempDir(QStringLiteral("calendars"));
    // The store is built over one root; tests that need an empty folder mid-test replace root and
    // store together, never one without the other.
    std::shared_ptr<platform::VdirEventStore> store = std::make_shared<platform::VdirEventStore>(root);

    void write(const QString& relative, const QByteArray& bytes)
    {
        // Paths are relative to root, and the first path part names the calendar: "work/color"
        // belongs to the calendar "work".
        const QString path = root + QLatin1Char('/') + relative;
        // Creates any missing calendar folder first, so a test can write into a calendar that does
        // not exist yet.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        // An ASSERT inside a void helper returns only from write, not from the test; the test then
        // goes on with the file missing. Truncate matters when a file is rewritten shorter, so no
        // tail of the old content survives.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    // Asks for every event calendar over one local day. The window runs from local midnight to the
    // next local midnight, both converted to UTC, so a 23- or 25-hour day at a clock change is
    // asked for in full.
    QList<platform::EventRef> eventsOn(const QDate& date)
    {
        return store->eventsMatching(platform::EventStore::predicateForEvents(
            date.startOfDay().toUTC(), date.addDays(1).startOfDay().toUTC(), store->calendars(EntityType::event)));
    }

    // "title start-end" lines of a local day's events, in local time, earliest first.
    QStringList day(int y, int m, int d)
    {
        // The store's order is not relied on; the lines are sorted here so the expected lists can
        // be written in a fixed order.
        auto events = eventsOn(QDate(y, m, d));
        // Start first, then title for equal starts, so "Floating" at 00:00 comes before "Holiday"
        // at 00:00. stable_sort keeps events equal in both in the order the store returned them.
        std::stable_sort(events.begin(), events.end(), [](const auto& a, const auto& b) {
            return a->startDate != b->startDate ? a->startDate < b->startDate : a->title < b->title;
        });
        QStringList lines;
        const QString format = QStringLiteral("yyyy-MM-dd HH:mm:ss");
        for (const auto& e : events) {
            // Both ends are shown in local time. An event without DTEND or DURATION shows its
            // start twice, and an all-day one ends at 23:59:59 of its last day, which the expected
            // lines rely on.
            lines << e->title + QLatin1Char(' ') + e->startDate.toLocalTime().toString(format) + QLatin1Char('/')
                    + e->endDate.toLocalTime().toString(format) + (e->isAllDay ? QStringLiteral(" all-day") : QString());
        }
        return lines;
    }

    // Why the events in [begin, end) are not exactly the instants of
    // `expected` (in order) there; nothing when they are.
    std::optional<QString> wrongWindow(const QList<QDateTime>& expected, const QDateTime& begin, const QDateTime& end)
    {
        // Only expected instants inside the half-open window count, so one full list of a rule's
        // instants serves every window asked.
        QList<QDateTime> want;
        for (const QDateTime& at : expected) {
            if (at >= begin && at < end)
                want << at;
        }
        QList<QDateTime> found;
        // Only start instants are compared, converted to UTC so the desktop zone plays no part.
        for (const auto& e : store->eventsMatching(
                 platform::EventStore::predicateForEvents(begin, end, store->calendars(EntityType::event))))
            found << e->startDate.toUTC();
        // Sorting makes the store's order irrelevant; duplicates are kept, so an instance returned
        // twice still fails the comparison.
        std::sort(found.begin(), found.end());
        if (found == want)
            return std::nullopt;
        // At most 30 instants of each list go into the message, followed by the full count when
        // the list was longer, to keep a failure readable.
        auto text = [](const QList<QDateTime>& list) {
            QStringList out;
            for (const QDateTime& at : list.mid(0, 30))
                out << at.toString(Qt::ISODate);
            return out.join(QLatin1Char(' ')) + (list.size() > 30 ? QStringLiteral(" ... %1 in all").arg(list.size()) : QString());
        };
        return QStringLiteral("window %1 to %2: %3 instead of %4")
            .arg(begin.toString(Qt::ISODate), end.toString(Qt::ISODate), text(found), text(want));
    }

    // Runs the asynchronous reminder fetch to completion and returns what it delivered, which may
    // be nullopt.
    std::optional<QList<platform::ReminderRef>> reminders()
    {
        std::optional<QList<platform::ReminderRef>> result;
        // `called` tells a callback that never ran apart from one that delivered nullopt; both
        // leave `result` empty.
        bool called = false;
        store->fetchReminders(platform::EventStore::predicateForReminders(std::nullopt),
            [&](std::optional<QList<platform::ReminderRef>> found, bool) {
                called = true;
                result = std::move(found);
            });
        // The callback runs only once the scheduler's pending work runs, so the result is read
        // after runPending; the EXPECT catches a fetch that never answered.
        testenv::scheduler().runPending();
        EXPECT_TRUE(called);
        return result;
    }

    // Counts whole-file or whole-folder refusals, the lines that begin "EventStore: Skipped ", as
    // opposed to lines about parts of a file that was still read.
    int skippedLines() const
    {
        int count = 0;
        for (const QString& line : testenv::logLines())
            count += line.startsWith(QStringLiteral("EventStore: Skipped ")) ? 1 : 0;
        return count;
    }

    // A new calendars folder, read by a new store, and an empty log.
    void startOver()
    {
        // A different temp folder prefix and a new store: nothing the previous store kept, and
        // nothing it logged, carries into the next case.
        root = testenv::makeTempDir(QStringLiteral("copies"));
        store = std::make_shared<platform::VdirEventStore>(root);
        testenv::clearLog();
    }
};

TEST_F(VdirEventStoreTest, AccessFollowsTheRootFolder)
{
    // A root that does not exist yet: the status for both entity types stays notDetermined until
    // access is requested.
    const QString missing = root + QStringLiteral("/later/calendars");
    auto absent = std::make_shared<platform::VdirEventStore>(missing);
    EXPECT_EQ(absent->authorizationStatus(EntityType::event), AuthorizationStatus::notDetermined);
    EXPECT_EQ(absent->authorizationStatus(EntityType::reminder), AuthorizationStatus::notDetermined);
    std::optional<bool> granted;
    absent->requestAccess(EntityType::reminder, [&](bool ok, std::optional<QString>) { granted = ok; });
    // Nothing may be answered yet; the check proves the callback waits for the scheduler rather
    // than running inside requestAccess.
    EXPECT_FALSE(granted) << "the answer comes from the worker queue";
    testenv::scheduler().runPending();
    EXPECT_EQ(granted, true);
    // Granting access creates the missing root, including its missing parent folder "later".
    EXPECT_TRUE(QFileInfo(missing).isDir());
    // 0x0077 masks Qt's group and other permission bits, so any access beyond the owner makes this
    // nonzero.
    EXPECT_EQ(QFileInfo(missing).permissions().toInt() & 0x0077, 0) << "a created folder is private";
    // Access was asked for reminders only, yet events now report fullAccess as well, since both
    // follow the one root folder.
    EXPECT_EQ(absent->authorizationStatus(EntityType::event), AuthorizationStatus::fullAccess);

    // A root that is not a folder cannot be read, and asking again changes nothing.
    write(QStringLiteral("plain"), "not a folder");
    // A regular file as root: the status is denied at once, and a request leaves it so.
    auto notAFolder = std::make_shared<platform::VdirEventStore>(root + QStringLiteral("/plain"));
    EXPECT_EQ(notAFolder->authorizationStatus(EntityType::event), AuthorizationStatus::denied);
    notAFolder->requestAccess(EntityType::event, [&](bool ok, std::optional<QString>) { granted = ok; });
    testenv::scheduler().runPending();
    EXPECT_EQ(granted, false);
    // A root that cannot be read yields no calendars rather than an error.
    EXPECT_EQ(notAFolder->calendars(EntityType::event).size(), 0);
    // Starts as an empty list, not nullopt, so the check below shows that the callback ran and
    // replaced it with nullopt.
    std::optional<QList<platform::ReminderRef>> delivered{QList<platform::ReminderRef>()};
    notAFolder->fetchReminders(platform::EventStore::predicateForReminders(std::nullopt),
        [&](std::optional<QList<platform::ReminderRef>> found, bool) { delivered = found; });
    testenv::scheduler().runPending();
    EXPECT_EQ(delivered, std::nullopt) << "a fetch that cannot read delivers nothing";

    // Root ignores permission bits, so a folder with mode 0 is only unreadable for other users.
    // The permissions are restored afterwards so the temp folder can be removed.
    if (geteuid() != 0) {
        const QString locked = testenv::makeTempDir(QStringLiteral("locked"));
        ::chmod(QFile::encodeName(locked).constData(), 0);
        EXPECT_EQ(platform::VdirEventStore(locked).authorizationStatus(EntityType::event), AuthorizationStatus::denied);
        ::chmod(QFile::encodeName(locked).constData(), 0700);
    }
}

TEST_F(VdirEventStoreTest, FoldersAreCalendarsWithTheirNamesAndColours)
{
    // Every subfolder is a calendar. displayname gives its title and color its colour; either file
    // may be missing, and then the folder name and a default are used.
    write(QStringLiteral("work/displayname"), "Work Things\n");
    write(QStringLiteral("work/color"), "#FF8800\n");
    write(QStringLiteral("home/color"), "orange");
    write(QStringLiteral("tasks/color"), "#11223380");
    // .hidden holds a valid event and stray.ics lies beside the folders rather than in one; the
    // expected count of 3 shows neither becomes a calendar.
    write(QStringLiteral(".hidden/a.ics"), calendar(vevent("UID:h\r\nDTSTART:20240601T100000Z\r\n")));
    write(QStringLiteral("stray.ics"), "a file beside the folders");
    const auto list = store->calendars(EntityType::event);
    // The calendars come ordered by folder name (home, tasks, work), not by title, as list[2]
    // carrying "Work Things" shows.
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list[0]->calendarIdentifier, "home");
    EXPECT_EQ(list[0]->title, "home");
    // An unreadable colour costs only the colour: a Skipped line names the color file, and the
    // calendar stays with the default.
    EXPECT_EQ(list[0]->color, QColor(0x34, 0x78, 0xF6)) << "an unreadable colour falls back to the default";
    EXPECT_TRUE(testenv::logged("EventStore: Skipped " + root + "/home/color: not a colour \"orange\", default used"));
    EXPECT_EQ(list[1]->calendarIdentifier, "tasks");
    // The #RRGGBBAA form is accepted too; the last pair becomes alpha, 0x80 here.
    EXPECT_EQ(list[1]->color, QColor(0x11, 0x22, 0x33, 0x80));
    EXPECT_EQ(list[2]->title, "Work Things");
    EXPECT_EQ(list[2]->color, QColor(0xFF, 0x88, 0x00));

    // The same objects while nothing changes; a new one once a file changes.
    const auto again = store->calendars(EntityType::reminder);
    EXPECT_EQ(again[2], list[2]);
    write(QStringLiteral("work/color"), "#000000");
    EXPECT_NE(store->calendars(EntityType::event)[2], list[2]);
}

TEST_F(VdirEventStoreTest, DayQueryFindsEveryEventThatOverlapsTheDay)
{
    write(QStringLiteral("work/color"), "#00FF00");
    // Standup runs 09:30 to 09:45 in Berlin. DESCRIPTION holds the escapes \n and \, which must
    // come back as a newline and a comma.
    write(QStringLiteral("work/timed.ics"),
        calendar(vevent("UID:t\r\nSUMMARY:Standup\r\nDTSTART;TZID=Europe/Berlin:20240603T093000\r\n"
                        "DTEND;TZID=Europe/Berlin:20240603T094500\r\nLOCATION:Room 1\r\n"
                        "DESCRIPTION:Line one\\nline two\\, with comma\r\nURL:https://example.org/meet\r\n")));
    // DTEND of a date-only event is exclusive: 3 to 4 June is the single day 3 June, shown as
    // ending at 23:59:59.
    write(QStringLiteral("work/allday.ics"),
        calendar(vevent("UID:a\r\nSUMMARY:Holiday\r\nDTSTART;VALUE=DATE:20240603\r\nDTEND;VALUE=DATE:20240604\r\n")));
    // Three all-day days from 2 June, so it appears in the views of both days asked.
    write(QStringLiteral("work/trip.ics"),
        calendar(vevent("UID:m\r\nSUMMARY:Trip\r\nDTSTART;VALUE=DATE:20240602\r\nDTEND;VALUE=DATE:20240605\r\n")));
    // 20:00Z to 04:00Z is 22:00 to 06:00 in Berlin's summer (UTC+2), so it overlaps both 2 and 3
    // June.
    write(QStringLiteral("work/night.ics"),
        calendar(vevent("UID:n\r\nSUMMARY:Night shift\r\nDTSTART:20240602T200000Z\r\nDTEND:20240603T040000Z\r\n")));
    // New York in June is UTC-4: 08:00 there is 12:00Z, 14:00 in Berlin, and DURATION PT1H30M puts
    // the end at 15:30.
    write(QStringLiteral("work/ny.ics"),
        calendar("BEGIN:VTIMEZONE\r\nTZID:America/New_York\r\nBEGIN:DAYLIGHT\r\nTZOFFSETFROM:-0500\r\n"
                 "TZOFFSETTO:-0400\r\nDTSTART:19700308T020000\r\nRRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=2SU\r\n"
                 "END:DAYLIGHT\r\nBEGIN:STANDARD\r\nTZOFFSETFROM:-0400\r\nTZOFFSETTO:-0500\r\n"
                 "DTSTART:19701101T020000\r\nRRULE:FREQ=YEARLY;BYMONTH=11;BYDAY=1SU\r\nEND:STANDARD\r\n"
                 "END:VTIMEZONE\r\n"
            + vevent("UID:ny\r\nSUMMARY:New York call\r\nDTSTART;TZID=America/New_York:20240603T080000\r\n"
                     "DURATION:PT1H30M\r\n")));
    // No VTIMEZONE is given, so the system's zone of that name must be found. 09:00 at UTC+9 is
    // 00:00Z, 02:00 in Berlin.
    write(QStringLiteral("work/tokyo.ics"),
        calendar(vevent("UID:tk\r\nSUMMARY:Tokyo\r\nDTSTART;TZID=Asia/Tokyo:20240603T090000\r\n"
                        "DTEND;TZID=Asia/Tokyo:20240603T100000\r\n")));
    // A zone written as "GMT Standard Time"; the expected 13:00 in Berlin means 12:00 there is
    // read at UTC+1, the London summer offset.
    write(QStringLiteral("work/windows.ics"),
        calendar(vevent("UID:w\r\nSUMMARY:Windows zone\r\nDTSTART;TZID=GMT Standard Time:20240603T120000\r\n")));
    // Floating 20:00 to midnight: its end is exactly the start of 3 June, so under half-open
    // overlap it belongs only to 2 June, as the two lists show.
    write(QStringLiteral("work/ends-at-midnight.ics"),
        calendar(vevent("UID:e\r\nSUMMARY:Before\r\nDTSTART:20240602T200000\r\nDTEND:20240603T000000\r\n")));
    // Floating and without an end: a moment at local midnight counts on the day it starts, 3 June,
    // and not on 2 June.
    write(QStringLiteral("work/floating.ics"),
        calendar(vevent("UID:f\r\nSUMMARY:Floating\r\nDTSTART:20240603T000000\r\n")));

    // The 3 June view in day()'s order: Tokyo's 02:00 comes after Holiday's 00:00.
    EXPECT_EQ(day(2024, 6, 3), QStringList({
        "Trip 2024-06-02 00:00:00/2024-06-04 23:59:59 all-day",
        "Night shift 2024-06-02 22:00:00/2024-06-03 06:00:00",
        "Floating 2024-06-03 00:00:00/2024-06-03 00:00:00",
        "Holiday 2024-06-03 00:00:00/2024-06-03 23:59:59 all-day",
        "Tokyo 2024-06-03 02:00:00/2024-06-03 03:00:00",
        "Standup 2024-06-03 09:30:00/2024-06-03 09:45:00",
        "Windows zone 2024-06-03 13:00:00/2024-06-03 13:00:00",
        "New York call 2024-06-03 14:00:00/2024-06-03 15:30:00",
    }));
    EXPECT_EQ(day(2024, 6, 2), QStringList({
        "Trip 2024-06-02 00:00:00/2024-06-04 23:59:59 all-day",
        "Before 2024-06-02 20:00:00/2024-06-03 00:00:00",
        "Night shift 2024-06-02 22:00:00/2024-06-03 06:00:00",
    }));

    const QDate june3(2024, 6, 3);
    const auto events = eventsOn(june3);
    // The other fields are checked on one event found by title, since day() shows only title and
    // times.
    const auto standup = std::find_if(events.begin(), events.end(), [](const auto& e) { return e->title == "Standup"; });
    ASSERT_NE(standup, events.end());
    EXPECT_EQ((*standup)->eventIdentifier, "t");
    EXPECT_EQ((*standup)->location, "Room 1");
    EXPECT_EQ((*standup)->notes, "Line one\nline two, with comma");
    EXPECT_EQ((*standup)->URL, QUrl("https://example.org/meet"));
    // The event's calendar reference carries the folder's colour from work/color.
    EXPECT_EQ((*standup)->calendar->color, QColor(0, 255, 0));
    EXPECT_FALSE((*standup)->isAllDay);

    // Only the calendars asked for are read.
    EXPECT_TRUE(store->eventsMatching(platform::EventStore::predicateForEvents(
        june3.startOfDay().toUTC(), june3.addDays(1).startOfDay().toUTC(), {})).isEmpty());
}

TEST_F(VdirEventStoreTest, RecurrenceWithExceptionsOverridesAndExtraDates)
{
    // Mondays at 10:00 from 6 May 2024; 20 May is cancelled, 27 May moved to Tuesday 14:00.
    write(QStringLiteral("home/weekly.ics"),
        calendar(vevent("UID:wk\r\nSUMMARY:Review\r\nDTSTART;TZID=Europe/Berlin:20240506T100000\r\n"
                        "DTEND;TZID=Europe/Berlin:20240506T110000\r\nRRULE:FREQ=WEEKLY;BYDAY=MO\r\n"
                        "EXDATE;TZID=Europe/Berlin:20240520T100000\r\n"
                        "RDATE;TZID=Europe/Berlin:20240608T090000\r\n")
            + vevent("UID:wk\r\nSUMMARY:Review (moved)\r\nRECURRENCE-ID;TZID=Europe/Berlin:20240527T100000\r\n"
                     "DTSTART;TZID=Europe/Berlin:20240528T140000\r\nDTEND;TZID=Europe/Berlin:20240528T150000\r\n")));
    // The day views cover each rule part. 20 May is removed by EXDATE. 27 May is empty, because
    // its override moved that occurrence to Tuesday 28 May with a new title and time. Saturday 8
    // June comes from RDATE. 5 May lies before DTSTART. 3 March 2031 shows the endless weekly rule
    // still runs years later.
    const struct {
        QDate date;
        QStringList events;
    } cases[] = {
        {{2024, 5, 6}, {"Review 2024-05-06 10:00:00/2024-05-06 11:00:00"}},
        {{2024, 5, 13}, {"Review 2024-05-13 10:00:00/2024-05-13 11:00:00"}},
        {{2024, 5, 20}, {}},
        {{2024, 5, 27}, {}},
        {{2024, 5, 28}, {"Review (moved) 2024-05-28 14:00:00/2024-05-28 15:00:00"}},
        {{2024, 6, 8}, {"Review 2024-06-08 09:00:00/2024-06-08 10:00:00"}},
        {{2024, 5, 5}, {}},
        {{2031, 3, 3}, {"Review 2031-03-03 10:00:00/2031-03-03 11:00:00"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(day(c.date.year(), c.date.month(), c.date.day()), c.events) << c.date.toString().toStdString();
}

TEST_F(VdirEventStoreTest, RecurrenceKeepsTheWallClockAcrossClockChanges)
{
    // Daily at 09:00 Berlin from 1 March. UNTIL 07:00Z on 1 April is exactly 09:00 CEST, so 1
    // April is the last occurrence: UNTIL is inclusive.
    write(QStringLiteral("home/daily.ics"),
        calendar(vevent("UID:d\r\nSUMMARY:Daily\r\nDTSTART;TZID=Europe/Berlin:20240301T090000\r\n"
                        "DTEND;TZID=Europe/Berlin:20240301T093000\r\nRRULE:FREQ=DAILY;UNTIL=20240401T070000Z\r\n")));
    // The edges of the 23-hour 31 March. 23:30Z on the 30th is 00:30 CET; 21:30Z on the 31st is
    // 23:30 CEST; 22:00Z on the 31st is midnight of 1 April. Gap's 02:30 is skipped by the clocks
    // and shows as 03:30.
    write(QStringLiteral("home/edges.ics"),
        calendar(vevent("UID:e1\r\nSUMMARY:Early\r\nDTSTART:20240330T233000Z\r\n")
            + vevent("UID:e2\r\nSUMMARY:Late\r\nDTSTART:20240331T213000Z\r\n")
            + vevent("UID:e3\r\nSUMMARY:Gap\r\nDTSTART;TZID=Europe/Berlin:20240331T023000\r\n")
            + vevent("UID:e4\r\nSUMMARY:Next day\r\nDTSTART:20240331T220000Z\r\n")));
    // The 23-hour day holds 00:30 and 23:30 but not the next day's midnight.
    EXPECT_EQ(day(2024, 3, 31), QStringList({
        "Early 2024-03-31 00:30:00/2024-03-31 00:30:00",
        "Gap 2024-03-31 03:30:00/2024-03-31 03:30:00",
        "Daily 2024-03-31 09:00:00/2024-03-31 09:30:00",
        "Late 2024-03-31 23:30:00/2024-03-31 23:30:00",
    }));
    // Daily keeps 09:00 local on both sides of the change, so its UTC instant moves from 08:00Z to
    // 07:00Z.
    EXPECT_EQ(day(2024, 3, 30), QStringList({"Daily 2024-03-30 09:00:00/2024-03-30 09:30:00"}));
    EXPECT_EQ(day(2024, 4, 1), QStringList({"Next day 2024-04-01 00:00:00/2024-04-01 00:00:00",
                                   "Daily 2024-04-01 09:00:00/2024-04-01 09:30:00"}));
    EXPECT_EQ(day(2024, 4, 2), QStringList()) << "UNTIL ends the series";

    // An all-day event on the 25-hour day lasts the whole day.
    write(QStringLiteral("home/autumn.ics"),
        calendar(vevent("UID:au\r\nSUMMARY:Autumn\r\nDTSTART;VALUE=DATE:20241027\r\n")));
    // On the 25-hour 27 October an all-day event still runs from midnight to 23:59:59 local.
    EXPECT_EQ(day(2024, 10, 27), QStringList({"Autumn 2024-10-27 00:00:00/2024-10-27 23:59:59 all-day"}));
}

TEST_F(VdirEventStoreTest, ZonesTheSystemKnowsFollowItsRulesInEveryYear)
{
    // Its VTIMEZONE holds only the two changes of 2024, yet the 2025 and 2026 cases expect 14:00
    // in Berlin, so the system's rules for that name must override the file's.
    write(QStringLiteral("home/khal.ics"), khalWeekly);
    // A name the system does not know takes the file's own rules; a zone
    // whose clocks change every minute costs more than a zone may.
    write(QStringLiteral("home/office.ics"),
        calendar(newYorkRules("Office")
            + vevent("UID:o\r\nSUMMARY:Office\r\nDTSTART;TZID=Office:20240603T090000\r\nRRULE:FREQ=WEEKLY\r\n")));
    // A DAYLIGHT observance that repeats every minute; it is expected to be read as local time
    // with one log line, placing Ship at 12:00 in every case.
    write(QStringLiteral("home/ship.ics"),
        calendar("BEGIN:VTIMEZONE\r\nTZID:Ship Time\r\nBEGIN:DAYLIGHT\r\nDTSTART:19700101T000000\r\n"
                 "RRULE:FREQ=MINUTELY\r\nTZOFFSETFROM:+0000\r\nTZOFFSETTO:+0100\r\nEND:DAYLIGHT\r\nEND:VTIMEZONE\r\n"
            + vevent("UID:s\r\nSUMMARY:Ship\r\nDTSTART;TZID=Ship Time:20240603T120000\r\nRRULE:FREQ=WEEKLY\r\n")));
    // Office uses New York rules: 09:00 EDT (UTC-4) is 13:00Z, 15:00 in Berlin's summer. On 2
    // December 09:00 EST is 14:00Z, 15:00 CET. On 17 March 2025 New York is already on EDT while
    // Berlin is still on CET, so 13:00Z shows as 14:00.
    const struct {
        QDate date;
        QStringList events;
    } cases[] = {
        {{2024, 6, 3}, {"Ship 2024-06-03 12:00:00/2024-06-03 12:00:00", "Weekly sync 2024-06-03 14:00:00/2024-06-03 15:00:00",
                           "Office 2024-06-03 15:00:00/2024-06-03 15:00:00"}},
        {{2024, 12, 2}, {"Ship 2024-12-02 12:00:00/2024-12-02 12:00:00", "Weekly sync 2024-12-02 14:00:00/2024-12-02 15:00:00",
                            "Office 2024-12-02 15:00:00/2024-12-02 15:00:00"}},
        // New York has changed its clocks, Berlin not yet.
        {{2025, 3, 17}, {"Ship 2025-03-17 12:00:00/2025-03-17 12:00:00", "Office 2025-03-17 14:00:00/2025-03-17 14:00:00",
                            "Weekly sync 2025-03-17 14:00:00/2025-03-17 15:00:00"}},
        {{2025, 6, 2}, {"Ship 2025-06-02 12:00:00/2025-06-02 12:00:00", "Weekly sync 2025-06-02 14:00:00/2025-06-02 15:00:00",
                           "Office 2025-06-02 15:00:00/2025-06-02 15:00:00"}},
        {{2026, 1, 5}, {"Ship 2026-01-05 12:00:00/2026-01-05 12:00:00", "Weekly sync 2026-01-05 14:00:00/2026-01-05 15:00:00",
                           "Office 2026-01-05 15:00:00/2026-01-05 15:00:00"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(day(c.date.year(), c.date.month(), c.date.day()), c.events) << c.date.toString().toStdString();
    // The log names the file and the zone, once for that zone.
    EXPECT_TRUE(testenv::logged("EventStore: " + root + "/home/ship.ics: time zone \"Ship Time\" has too many clock changes, read as local time"));

    // From here the desktop is in New York, and the same events show in its time: Weekly sync's
    // 14:00 CEST is 08:00 EDT, Office's 09:00 stays 09:00, and Ship, read as local time, stays at
    // 12:00 in whatever zone is local.
    LocalZone newYork("America/New_York");
    EXPECT_EQ(day(2025, 6, 2), QStringList({"Weekly sync 2025-06-02 08:00:00/2025-06-02 09:00:00",
                                   "Office 2025-06-02 09:00:00/2025-06-02 09:00:00",
                                   "Ship 2025-06-02 12:00:00/2025-06-02 12:00:00"}));
}

// The zone the system's database holds under that name, as libical writes
// it out of the database, under a name no system knows.
QByteArray databaseZoneRenamed(const char* name, const QByteArray& tzid)
{
    // Clones the builtin component so renaming its TZID leaves libical's own zone untouched for
    // later lookups by name.
    icalcomponent* zone = icalcomponent_new_clone(icaltimezone_get_component(icaltimezone_get_builtin_timezone(name)));
    // Only the TZID changes; the observances stay those of the database, so the renamed zone must
    // give the same instants as the name itself.
    icalproperty_set_tzid(icalcomponent_get_first_property(zone, ICAL_TZID_PROPERTY), tzid.constData());
    // The _r form returns a heap string the caller owns; it is copied into the QByteArray before
    // free, and the clone is freed last.
    char* text = icalcomponent_as_ical_string_r(zone);
    const QByteArray written(text);
    free(text);
    icalcomponent_free(zone);
    return written;
}

// One meeting lands on the instant worked out by hand however its zone is
// written: by a writer's VTIMEZONE, by the database's name, or as floating
// time on a desktop in that city. A time the clocks show twice is its first
// occurrence; a time they skip is read with the offset from before the
// change; and so for each occurrence of a weekly series and for a to-do due
// then.
TEST_F(VdirEventStoreTest, EveryWritersZoneReadsAsTheStandardSays)
{
    // start and end are the city's wall clock as written in the file; from and to are the UTC
    // instants worked out by hand. weeklyOn, when set, turns the case into a weekly series whose
    // occurrence on that later day is checked.
    struct Case {
        const char* name;
        QByteArray start; // wall clock of the city
        QByteArray end;
        const char* weeklyOn; // the day of the occurrence checked, for a weekly series
        const char* from;     // UTC
        const char* to;
    };
    struct City {
        const char* name;
        const char* elsewhere; // the desktop's zone for all but floating times
        QList<WrittenZone> zones;
        QList<Case> cases;
    };
    // Worked instants for New York. "repeated hour": 01:30 on 1 November takes its first
    // occurrence, EDT, so 05:30Z, and the 02:30 end is EST, 07:30Z. "starts in the skipped hour":
    // 02:30 on 8 March takes the offset from before the change, UTC-5, so 07:30Z, while the 04:00
    // end is EDT, 08:00Z. For Berlin, 02:30 on 25 October is first CEST, 00:30Z.
    const City cities[] = {
        {"America/New_York", "Europe/Berlin", newYorkAsWritten(),
            {
                {"summer", "20260603T093000", "20260603T103000", nullptr, "2026-06-03T13:30:00Z", "2026-06-03T14:30:00Z"},
                {"winter", "20261202T093000", "20261202T103000", nullptr, "2026-12-02T14:30:00Z", "2026-12-02T15:30:00Z"},
                {"repeated hour", "20261101T013000", "20261101T023000", nullptr, "2026-11-01T05:30:00Z", "2026-11-01T07:30:00Z"},
                {"ends in the repeated hour", "20261101T003000", "20261101T013000", nullptr, "2026-11-01T04:30:00Z", "2026-11-01T05:30:00Z"},
                {"ends in the skipped hour", "20260308T010000", "20260308T020000", nullptr, "2026-03-08T06:00:00Z", "2026-03-08T07:00:00Z"},
                {"starts in the skipped hour", "20260308T023000", "20260308T040000", nullptr, "2026-03-08T07:30:00Z", "2026-03-08T08:00:00Z"},
                {"weekly, into the repeated hour", "20261018T013000", "20261018T023000", "2026-11-01", "2026-11-01T05:30:00Z", "2026-11-01T06:30:00Z"},
                {"weekly, into the skipped hour", "20260222T023000", "20260222T033000", "2026-03-08", "2026-03-08T07:30:00Z", "2026-03-08T08:30:00Z"},
            }},
        {"Europe/Berlin", "America/New_York", berlinAsWritten(),
            {
                {"summer", "20260603T093000", "20260603T103000", nullptr, "2026-06-03T07:30:00Z", "2026-06-03T08:30:00Z"},
                {"winter", "20261202T093000", "20261202T103000", nullptr, "2026-12-02T08:30:00Z", "2026-12-02T09:30:00Z"},
                {"repeated hour", "20261025T023000", "20261025T033000", nullptr, "2026-10-25T00:30:00Z", "2026-10-25T02:30:00Z"},
                {"ends in the repeated hour", "20261025T013000", "20261025T023000", nullptr, "2026-10-24T23:30:00Z", "2026-10-25T00:30:00Z"},
                {"ends in the skipped hour", "20260329T010000", "20260329T020000", nullptr, "2026-03-29T00:00:00Z", "2026-03-29T01:00:00Z"},
                {"starts in the skipped hour", "20260329T023000", "20260329T040000", nullptr, "2026-03-29T01:30:00Z", "2026-03-29T02:00:00Z"},
                {"weekly, into the repeated hour", "20261011T023000", "20261011T033000", "2026-10-25", "2026-10-25T00:30:00Z", "2026-10-25T01:30:00Z"},
                {"weekly, into the skipped hour", "20260315T023000", "20260315T033000", "2026-03-29", "2026-03-29T01:30:00Z", "2026-03-29T02:30:00Z"},
            }},
    };
    QStringList wrong;
    for (const City& city : cities) {
        // Each city's writers' zones, plus two shapes of its own: the database zone under a name
        // no system knows, and no TZID at all.
        QList<WrittenZone> zones = city.zones;
        zones.append({"the database's, renamed", "Renamed zone", databaseZoneRenamed(city.name, "Renamed zone")});
        zones.append({"floating", {}, {}});
        for (const WrittenZone& zone : std::as_const(zones)) {
            // An empty tzid marks the floating shape. Then the desktop is placed in the city
            // itself, so local time is the city's; otherwise it is placed elsewhere, so only the
            // zone in the file can give the right instant.
            const bool floating = zone.tzid.isEmpty();
            LocalZone desktop(floating ? city.name : city.elsewhere);
            // A new folder, store and log for each zone shape, since the log check below counts
            // every line.
            root = testenv::makeTempDir(QStringLiteral("zones"));
            store = std::make_shared<platform::VdirEventStore>(root);
            testenv::clearLog();
            const QByteArray tzid = floating ? QByteArray() : ";TZID=" + zone.tzid;
            QByteArray events;
            for (const Case& c : city.cases) {
                // Each case without weeklyOn also gets a to-do due at its start: 6 per city, since
                // 2 of the 8 cases are weekly, and the count below checks that number.
                if (!c.weeklyOn)
                    events += "BEGIN:VTODO\r\nUID:due " + QByteArray(c.name) + "\r\nSUMMARY:" + c.name + "\r\nDUE" + tzid + ":"
                        + c.start + "\r\nEND:VTODO\r\n";
                events += vevent("UID:" + QByteArray(c.name) + "\r\nSUMMARY:" + c.name + "\r\nDTSTART" + tzid + ":" + c.start
                    + "\r\nDTEND" + tzid + ":" + c.end + "\r\n" + (c.weeklyOn ? "RRULE:FREQ=WEEKLY\r\n" : ""));
            }
            // All cases of one zone shape go into one file, behind that shape's VTIMEZONE text,
            // which is empty for floating.
            write(QStringLiteral("meetings/item.ics"), calendar(zone.text + events));
            for (const Case& c : city.cases) {
                const QString where = QStringLiteral("%1, %2, %3: ").arg(city.name, zone.writer, c.name);
                // A plain case is checked on its start day, read from the first eight characters
                // of its wall clock; a weekly one on the day it names.
                const QDate on = c.weeklyOn ? QDate::fromString(c.weeklyOn, Qt::ISODate)
                                            : QDate::fromString(QString::fromLatin1(c.start.left(8)), QStringLiteral("yyyyMMdd"));
                QStringList found;
                // The UTC window runs from a day before to two days after that day, wide enough
                // for any city's offset, and the title must match exactly one occurrence.
                for (const auto& e : store->eventsMatching(platform::EventStore::predicateForEvents(
                         QDateTime(on.addDays(-1), QTime(0, 0), Qt::UTC), QDateTime(on.addDays(2), QTime(0, 0), Qt::UTC),
                         store->calendars(EntityType::event)))) {
                    if (e->title == QLatin1String(c.name))
                        found << e->startDate.toString(Qt::ISODate) + QLatin1Char('/') + e->endDate.toString(Qt::ISODate);
                }
                const QString wanted = QLatin1String(c.from) + QLatin1Char('/') + QLatin1String(c.to);
                if (found != QStringList{wanted})
                    wrong << where + (found.isEmpty() ? QStringLiteral("nothing") : found.join(QStringLiteral(", "))) + QStringLiteral(", not ") + wanted;
            }
            // A to-do due at the meeting's start is due at the same instant.
            QStringList due;
            // A fetch that delivered nothing gives an empty list here, and the to-do count below
            // then reports it.
            for (const auto& reminder : reminders().value_or(QList<platform::ReminderRef>())) {
                for (const Case& c : city.cases) {
                    if (reminder->title != QLatin1String(c.name))
                        continue;
                    due << reminder->title;
                    // dueDateComponents->date() must give the very instant the meeting starts,
                    // whichever way the zone was written.
                    const auto due = reminder->dueDateComponents ? reminder->dueDateComponents->date() : std::nullopt;
                    const QString wanted = QLatin1String(c.from);
                    if (!due || due->toString(Qt::ISODate) != wanted)
                        wrong << QStringLiteral("%1, %2, due %3: %4, not %5")
                                     .arg(city.name, zone.writer, c.name, due ? due->toString(Qt::ISODate) : QStringLiteral("nothing"), wanted);
                }
            }
            // Any number other than 6 means a to-do was lost or doubled.
            if (due.size() != 6)
                wrong << QStringLiteral("%1, %2: to-dos %3").arg(city.name, zone.writer, due.join(QStringLiteral(", ")));
            // Every log line counts as wrong: each writer's zone must be read without complaint.
            for (const QString& line : testenv::logLines())
                wrong << QStringLiteral("%1, %2 logged: %3").arg(city.name, zone.writer, line);
        }
    }
    EXPECT_TRUE(wrong.isEmpty()) << wrong.size() << " wrong:\n" << wrong.join(QLatin1Char('\n')).toStdString();
}

// A subscribed calendar gives each event its own copy of the calendar's zone.
// Copies of one zone are read once: a zone within the budget gives every event
// its times in any year; a zone beyond it, or with a rule that cannot be
// expanded in bounded time, is read as local time, said once for all the
// files that carry it, at none of the later queries, and not again while any
// of them is kept.
TEST_F(VdirEventStoreTest, CopiesOfOneZoneAreReadOnceAndOneBeyondTheBudgetIsLocalTime)
{
    // Tokyo as the desktop differs from every zone in the files, so an event read as local time
    // shows at its written hour while a zone that works shifts it.
    LocalZone tokyo("Asia/Tokyo");
    // Zones of 100 and 800 observances: the expectations below need the first within the store's
    // budget and the second beyond it.
    const QByteArray shared = zoneWithObservances("Custom/Shared", 100);
    const QByteArray hostile = zoneWithObservances("Custom/Hostile", 800);
    // A yearly rule on 31 February and 31 April, days no year holds; its events are expected to be
    // read as local time, with a log line saying the rules cannot be used.
    const QByteArray broken = "BEGIN:VTIMEZONE\r\nTZID:Custom/Broken\r\nBEGIN:STANDARD\r\nDTSTART:19700101T000000\r\n"
                              "RRULE:FREQ=YEARLY;BYMONTH=2,4;BYMONTHDAY=31\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0100\r\n"
                              "END:STANDARD\r\nEND:VTIMEZONE\r\n";
    // Each of the three files of every kind carries its own copy of its zone. The log check below
    // allows only one line per zone for all three files.
    for (int i = 0; i < 3; ++i) {
        const QByteArray n = QByteArray::number(i);
        write(QStringLiteral("subscribed/broken-%1.ics").arg(i),
            calendar(broken + vevent("UID:b" + n + "\r\nSUMMARY:Broken " + n + "\r\nDTSTART;TZID=Custom/Broken:20240604T"
                + QByteArray::number(20 + i) + "0000\r\nDURATION:PT1H\r\nRRULE:FREQ=WEEKLY\r\n")));
        // Shared events start at 09, 10 and 11 (rightJustified pads the hour to two digits),
        // weekly.
        write(QStringLiteral("subscribed/shared-%1.ics").arg(i),
            calendar(shared + vevent("UID:s" + n + "\r\nSUMMARY:Shared " + n + "\r\nDTSTART;TZID=Custom/Shared:20240603T"
                + QByteArray::number(9 + i).rightJustified(2, '0') + "0000\r\nDURATION:PT1H\r\nRRULE:FREQ=WEEKLY\r\n")));
        // Only Hostile 0 repeats; 1 and 2 are single events, which is why only Hostile 0 shows in
        // 2040.
        write(QStringLiteral("subscribed/hostile-%1.ics").arg(i),
            calendar(hostile + vevent("UID:h" + n + "\r\nSUMMARY:Hostile " + n + "\r\nDTSTART;TZID=Custom/Hostile:20240603T"
                + QByteArray::number(12 + i) + "0000\r\nDURATION:PT1H\r\n" + (i == 0 ? "RRULE:FREQ=WEEKLY\r\n" : ""))));
    }
    // Summer in the shared zone is UTC+2, nine hours behind Tokyo; winter UTC+1.
    EXPECT_EQ(day(2024, 6, 3), QStringList({
        "Hostile 0 2024-06-03 12:00:00/2024-06-03 13:00:00",
        "Hostile 1 2024-06-03 13:00:00/2024-06-03 14:00:00",
        "Hostile 2 2024-06-03 14:00:00/2024-06-03 15:00:00",
        "Shared 0 2024-06-03 16:00:00/2024-06-03 17:00:00",
        "Shared 1 2024-06-03 17:00:00/2024-06-03 18:00:00",
        "Shared 2 2024-06-03 18:00:00/2024-06-03 19:00:00",
    }));
    // In December the shared zone is UTC+1, so Shared 0's 09:00 is 08:00Z and 17:00 in Tokyo;
    // Hostile 0, read as local time, stays at 12:00.
    EXPECT_EQ(day(2040, 12, 3), QStringList({
        "Hostile 0 2040-12-03 12:00:00/2040-12-03 13:00:00",
        "Shared 0 2040-12-03 17:00:00/2040-12-03 18:00:00",
        "Shared 1 2040-12-03 18:00:00/2040-12-03 19:00:00",
        "Shared 2 2040-12-03 19:00:00/2040-12-03 20:00:00",
    }));
    // Read as local time, week after week; a query of each day reads nothing again.
    for (const int d : {4, 11, 18})
        EXPECT_EQ(day(2024, 6, d).filter(QStringLiteral("Broken 0")), QStringList({QStringLiteral("Broken 0 2024-06-%1 20:00:00/2024-06-%1 21:00:00").arg(d, 2, 10, QLatin1Char('0'))}));
    const QString refused = QStringLiteral("time zone \"Custom/Hostile\" has too many clock changes, read as local time");
    const QString unusable = QStringLiteral("time zone \"Custom/Broken\" has rules that cannot be used, read as local time");
    // Exactly one line per refused zone, naming the first file that carried it, and none for
    // Shared; filtering on "Custom/" leaves out lines that are not about these zones.
    EXPECT_EQ(testenv::logLines().filter(QStringLiteral("Custom/")),
        QStringList({"EventStore: " + root + "/subscribed/broken-0.ics: " + unusable,
            "EventStore: " + root + "/subscribed/hostile-0.ics: " + refused}));

    // One of the files changes: it is read again, its zone is still held.
    testenv::clearLog();
    // Rewriting one file makes it be read again, yet its refused zone earns no second line, as the
    // empty log below requires.
    write(QStringLiteral("subscribed/hostile-1.ics"),
        calendar(hostile + vevent("UID:h1\r\nSUMMARY:Hostile, moved\r\nDTSTART;TZID=Custom/Hostile:20240603T200000\r\n")));
    EXPECT_TRUE(day(2024, 6, 3).contains("Hostile, moved 2024-06-03 20:00:00/2024-06-03 20:00:00"));
    EXPECT_TRUE(testenv::logLines().isEmpty()) << testenv::logLines().join('\n').toStdString();
}

TEST_F(VdirEventStoreTest, EndlessAndRunawayRulesExpandOnlyTheRangeAsked)
{
    // Forever runs daily from 1990; Counted yearly 30 times from 2000, so its last is 2029;
    // Seconds every second; Never and Impossible on 30 February; Long count daily 20000 times from
    // 2000.
    write(QStringLiteral("home/forever.ics"),
        calendar(vevent("UID:f\r\nSUMMARY:Forever\r\nDTSTART:19900101T080000Z\r\nRRULE:FREQ=DAILY\r\n")
            + vevent("UID:c\r\nSUMMARY:Counted\r\nDTSTART;VALUE=DATE:20000101\r\nRRULE:FREQ=YEARLY;COUNT=30\r\n")
            + vevent("UID:s\r\nSUMMARY:Seconds\r\nDTSTART:20240101T000000Z\r\nRRULE:FREQ=SECONDLY\r\n")
            + vevent("UID:n\r\nSUMMARY:Never\r\nDTSTART:20240101T120000Z\r\nRRULE:FREQ=HOURLY;BYMONTH=2;BYMONTHDAY=30\r\n")
            + vevent("UID:x\r\nSUMMARY:Impossible\r\nDTSTART:20240101T120000Z\r\nRRULE:FREQ=DAILY;BYMONTH=2;BYMONTHDAY=30\r\n")
            + vevent("UID:l\r\nSUMMARY:Long count\r\nDTSTART:20000101T080000Z\r\nRRULE:FREQ=DAILY;COUNT=20000\r\n")));
    QElapsedTimer timer;
    timer.start();
    const QStringList june = day(2024, 6, 1);
    // A 20-second bound: expansion must stay near the range asked rather than walk every
    // occurrence since 1990.
    EXPECT_LT(timer.elapsed(), 20000) << "no rule may stall the query";
    // 08:00Z on a June day is 10:00 in Berlin.
    EXPECT_TRUE(june.contains("Forever 2024-06-01 10:00:00/2024-06-01 10:00:00"));
    EXPECT_TRUE(june.filter("Counted").isEmpty());
    // The day holds 86400 seconds, yet only 2000 Seconds occurrences come back, with the cut-short
    // line below.
    EXPECT_EQ(june.filter("Seconds").size(), 2000) << "a runaway rule is cut short";
    EXPECT_TRUE(june.filter("Never").isEmpty());
    EXPECT_TRUE(testenv::logged("EventStore: " + root + "/home/forever.ics: repeat rule of \"Never\" cannot be expanded, only its first occurrence is kept"));
    EXPECT_TRUE(testenv::logged("EventStore: " + root + "/home/forever.ics: repeating event with too many occurrences, cut short"));
    // COUNT=30 from 2000 makes 2029 the thirtieth and last year; 2030 would be the thirty-first.
    EXPECT_EQ(day(2029, 1, 1).filter("Counted"), QStringList({"Counted 2029-01-01 00:00:00/2029-01-01 23:59:59 all-day"}));
    EXPECT_TRUE(day(2030, 1, 1).filter("Counted").isEmpty());
    // The refused rule still keeps its DTSTART on 1 January.
    EXPECT_EQ(day(2024, 1, 1).filter("Never").size(), 1) << "the first occurrence stays";
    // Day 1 plus 19999 days is the 20000th daily occurrence, the last that COUNT allows.
    const QDate lastCounted = QDate(2000, 1, 1).addDays(19999);
    EXPECT_EQ(day(lastCounted.year(), lastCounted.month(), lastCounted.day()).filter("Long count").size(), 1);
    const QDate afterCount = lastCounted.addDays(1);
    EXPECT_TRUE(day(afterCount.year(), afterCount.month(), afterCount.day()).filter("Long count").isEmpty());
}

// Whole item files found by fuzzing the reader, and what each may stand for.
TEST_F(VdirEventStoreTest, HostileRulesAreReadWithBoundedWork)
{
    // 95 never-matching events in one file, each of which must still keep its start.
    QByteArray neverMatching;
    for (int i = 0; i < 95; ++i)
        neverMatching += vevent("UID:n" + QByteArray::number(i) + "\r\nDTSTART:20240101T120000Z\r\n"
                                "RRULE:FREQ=DAILY;BYMONTHDAY=31;BYMONTH=2\r\n");
    const QByteArray dateMinutely =
        "BEGIN:VEVENT\r\nDTSTART;VALUE=DATE:20240101\r\nRRULE:FREQ=MINUTELY;BYMINUTE=0\r\nEND:VEVENT\r\n";
    const QByteArray dateSecondly =
        "BEGIN:VEVENT\r\nDTSTART;VALUE=DATE:20240101\r\nRRULE:FREQ=SECONDLY;BYSECOND=5\r\nEND:VEVENT\r\n";
    const QByteArray never =
        "BEGIN:VEVENT\r\nDTSTART:20240101T120000Z\r\nRRULE:FREQ=DAILY;BYMONTHDAY=31;BYMONTH=2\r\nEND:VEVENT\r\n";
    const QByteArray neverMonthly =
        "BEGIN:VEVENT\r\nDTSTART:20240101T120000Z\r\nRRULE:FREQ=MONTHLY;BYMONTHDAY=-30;BYMONTH=2\r\nEND:VEVENT\r\n";
    const QByteArray minutelyZone =
        "BEGIN:VCALENDAR\r\nBEGIN:VTIMEZONE\r\nTZID:X\r\nBEGIN:DAYLIGHT\r\nDTSTART:19700101T000000\r\n"
        "RRULE:FREQ=MINUTELY\r\nTZOFFSETFROM:+0000\r\nTZOFFSETTO:+0100\r\nEND:DAYLIGHT\r\nEND:VTIMEZONE\r\n"
        "BEGIN:VEVENT\r\nDTSTART;TZID=X:20240101T000000\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    // An hourly rule from 1800, checked both in 1800 and in 2024: each day must hold all 24 hours,
    // so no part of the range may be dropped.
    const QByteArray before1902 = "BEGIN:VEVENT\r\nDTSTART:18000101T090000Z\r\nRRULE:FREQ=HOURLY\r\nEND:VEVENT\r\n";
    // libical counts year 1 the Julian way and searches it a hundred times slower.
    const QByteArray yearOne = "BEGIN:VEVENT\r\nDTSTART:00010101T000000\r\nRRULE:FREQ=WEEKLY;BYDAY=MO;BYHOUR=3;"
                               "BYMINUTE=0,1,2,3,4,5,6,7,8,9\r\nEND:VEVENT\r\n";
    // libical searches centuries before it refuses these yearly rules, or finds
    // the first occurrence only after them. Refusing them costs the file little:
    // the weekly event after them still repeats.
    QByteArray refusedYearly;
    // Pairs of rule and start date: 30 February never comes; a leap day every fourth year from
    // 2025 lands only on non-leap years. In the cases below, 29 February 2024 holds exactly the
    // twenty BYWEEKNO=52 starts, and 29 February 2028, a Tuesday, only the weekly event, so none
    // of the sixty produced a later occurrence.
    const std::pair<QByteArray, QByteArray> yearly[] = {{"BYMONTH=2;BYMONTHDAY=30", "20240101"},
        {"INTERVAL=4;BYMONTH=2;BYMONTHDAY=29", "20250101"}, {"BYWEEKNO=52", "20240229"}};
    for (const auto& [rule, start] : yearly) {
        for (int i = 0; i < 20; ++i)
            refusedYearly += vevent("UID:" + rule + QByteArray::number(i) + "\r\nDTSTART:" + start
                + "T090000Z\r\nRRULE:FREQ=YEARLY;" + rule + "\r\n");
    }
    refusedYearly += vevent("UID:weekly\r\nDTSTART:20240102T090000Z\r\nRRULE:FREQ=WEEKLY\r\n");
    // Found after years of searching, but within bounds: a Sunday the first of January.
    const QByteArray lateYearly =
        "BEGIN:VEVENT\r\nDTSTART:20250101T090000Z\r\nRRULE:FREQ=YEARLY;BYMONTH=1;BYMONTHDAY=1;BYDAY=SU\r\nEND:VEVENT\r\n";
    // A leap day every hundredth year from 2100: 2100, 2200 and 2300 are not leap years, and 2400,
    // three centuries on, is. The case expects the rule refused and nothing on that day.
    const QByteArray farYearly =
        "BEGIN:VEVENT\r\nDTSTART:21000101T090000Z\r\nRRULE:FREQ=YEARLY;INTERVAL=100;BYMONTH=2;BYMONTHDAY=29\r\nEND:VEVENT\r\n";
    const QString expandNot = QStringLiteral("repeat rule of \"\" cannot be expanded, only its first occurrence is kept");
    // count is the number of events that day; first and logged are checked only when given.
    const struct {
        QByteArray file;
        QDate date;
        qsizetype count;
        QString first; // the first event's line, when it matters
        QString logged;
    } cases[] = {
        // A date-only start takes no time of day from its rule: only the first day.
        {dateMinutely, {2024, 1, 1}, 1, " 2024-01-01 00:00:00/2024-01-01 23:59:59 all-day", expandNot},
        {dateMinutely, {2024, 1, 2}, 0, {}, expandNot},
        {dateSecondly, {2024, 1, 1}, 1, " 2024-01-01 00:00:00/2024-01-01 23:59:59 all-day", expandNot},
        // A rule that never matches keeps its start, and says so.
        {never, {2024, 1, 1}, 1, " 2024-01-01 13:00:00/2024-01-01 13:00:00", expandNot},
        {never, {2028, 2, 29}, 0, {}, expandNot},
        {neverMatching, {2024, 1, 1}, 95, {}, expandNot},
        {neverMonthly, {2024, 1, 1}, 1, {}, expandNot},
        // A zone whose rules change every minute is read as local time.
        {minutelyZone, {2024, 1, 1}, 1, " 2024-01-01 00:00:00/2024-01-01 00:00:00",
            "time zone \"X\" has too many clock changes, read as local time"},
        // Before 1902 and long after, every hour.
        {before1902, {1800, 1, 2}, 24, {}, {}},
        {before1902, {2024, 6, 1}, 24, " 2024-06-01 00:00:00/2024-06-01 00:00:00", {}},
        {yearOne, {2024, 6, 3}, 0, {}, expandNot},
        {refusedYearly, {2024, 2, 29}, 20, {}, {}},
        {refusedYearly, {2028, 2, 29}, 1, " 2028-02-29 10:00:00/2028-02-29 10:00:00", {}},
        {lateYearly, {2034, 1, 1}, 1, {}, {}},
        {lateYearly, {2040, 1, 1}, 1, {}, {}},
        {lateYearly, {2039, 1, 1}, 0, {}, {}},
        {farYearly, {2400, 2, 29}, 0, {}, expandNot},
    };
    // Each case gets a new folder, store and log, so each logged line belongs to that case's file.
    for (const auto& c : cases) {
        // The first 120 bytes of the file and the date label every failure.
        SCOPED_TRACE(c.file.left(120).toStdString() + " on " + c.date.toString(Qt::ISODate).toStdString());
        root = testenv::makeTempDir(QStringLiteral("hostile"));
        store = std::make_shared<platform::VdirEventStore>(root);
        testenv::clearLog();
        write(QStringLiteral("found/item.ics"), c.file);
        const QStringList events = day(c.date.year(), c.date.month(), c.date.day());
        EXPECT_EQ(events.size(), c.count);
        if (!c.first.isEmpty()) {
            EXPECT_EQ(events.value(0), c.first);
        }
        if (!c.logged.isEmpty()) {
            EXPECT_TRUE(testenv::logged("EventStore: " + root + "/found/item.ics: " + c.logged))
                << testenv::logLines().join('\n').toStdString();
        }
    }
}

// Rule shapes that can never match, in every frequency, each read by a new
// store: the event keeps its start, and the file says why. libical refuses
// some itself, searched a second or more for others before it gave up, and
// gave nothing for the rest. Near shapes that do match, in some years or
// months only, keep every occurrence.
TEST_F(VdirEventStoreTest, RulesThatCanNeverMatchKeepTheirStartAndSaySo)
{
    const QString refused = QStringLiteral("repeat rule of \"Rule\" cannot be expanded, only its first occurrence is kept");
    // Writes one rule into a new folder read by a new store with an empty log, so the refusal
    // check sees that rule's file and no other.
    auto read = [&](const QByteArray& rule, const QByteArray& start) {
        root = testenv::makeTempDir(QStringLiteral("never"));
        store = std::make_shared<platform::VdirEventStore>(root);
        testenv::clearLog();
        write(QStringLiteral("cal/rule.ics"),
            calendar(vevent("UID:r\r\nSUMMARY:Rule\r\nDTSTART:" + start + "\r\nRRULE:" + rule + "\r\n")));
    };
    // Monday 1 January 2024 at 12:00 and Tuesday 2 January at 09:00, both floating, so day() shows
    // them exactly as written.
    const QByteArray monday = "20240101T120000";
    const QByteArray tuesday = "20240102T090000";
    // Examples of never: a year holds at most 53 Mondays, so 54MO has no match. The first Monday
    // of a month falls on day 1 to 7, so it is never the 8th. From 30 January, a monthly rule
    // restricted to February needs a 30 February. Every seventh day from a Monday is always a
    // Monday, never a Tuesday. INTERVAL=168 hours and INTERVAL=10080 minutes are both one week, so
    // from a Tuesday they never reach Monday or Wednesday.
    const std::pair<QByteArray, QByteArray> never[] = {
        // Positions beyond what the period holds.
        {"FREQ=YEARLY;BYDAY=54MO", monday},
        {"FREQ=YEARLY;BYDAY=-54MO", monday},
        {"FREQ=YEARLY;BYMONTH=3;BYDAY=6MO", monday},
        {"FREQ=YEARLY;BYMONTH=3;BYDAY=-6MO", monday},
        {"FREQ=YEARLY;BYYEARDAY=367", monday},
        {"FREQ=YEARLY;BYYEARDAY=-367", monday},
        {"FREQ=YEARLY;BYWEEKNO=54", monday},
        {"FREQ=YEARLY;BYWEEKNO=20;BYDAY=2MO", monday},
        {"FREQ=YEARLY;BYMONTH=2;BYDAY=MO;BYSETPOS=6", monday},
        {"FREQ=MONTHLY;BYDAY=6MO", monday},
        {"FREQ=MONTHLY;BYDAY=-6MO", monday},
        {"FREQ=MONTHLY;BYDAY=MO;BYSETPOS=6", monday},
        {"FREQ=MONTHLY;BYDAY=MO;BYSETPOS=-6", monday},
        {"FREQ=MONTHLY;BYDAY=6MO,-6FR;BYMONTH=3", monday},
        {"FREQ=WEEKLY;BYDAY=6MO", monday},
        {"FREQ=DAILY;BYDAY=-6MO", monday},
        {"FREQ=HOURLY;BYDAY=6MO", tuesday},
        {"FREQ=MINUTELY;BYSETPOS=2", tuesday},
        {"FREQ=SECONDLY;BYDAY=1MO", tuesday},
        // Days that the months named lack.
        {"FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=30", monday},
        {"FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=-31", monday},
        {"FREQ=YEARLY;BYMONTH=4,6,9,11;BYMONTHDAY=31", monday},
        {"FREQ=MONTHLY;BYMONTH=2;BYMONTHDAY=30,31,-30,-31", monday},
        {"FREQ=MONTHLY;BYMONTH=4,6,9,11;BYMONTHDAY=31", monday},
        {"FREQ=MONTHLY;BYMONTH=2", "20240130T120000"},
        {"FREQ=MONTHLY;BYDAY=1MO;BYMONTHDAY=8", monday},
        {"FREQ=WEEKLY;BYMONTH=2;BYMONTHDAY=31", monday},
        {"FREQ=DAILY;BYMONTH=2;BYMONTHDAY=31", monday},
        {"FREQ=DAILY;BYMONTH=2;BYMONTHDAY=30;BYDAY=MO,TU", monday},
        {"FREQ=DAILY;BYMONTH=4,6,9,11;BYMONTHDAY=31", monday},
        {"FREQ=HOURLY;BYMONTH=2;BYMONTHDAY=30", tuesday},
        {"FREQ=MINUTELY;BYYEARDAY=367", tuesday},
        {"FREQ=SECONDLY;BYWEEKNO=54", tuesday},
        // An interval that never lands where the lists point.
        {"FREQ=YEARLY;INTERVAL=4;BYMONTH=2;BYMONTHDAY=29", "20250101T120000"},
        {"FREQ=MONTHLY;INTERVAL=12;BYMONTH=2;BYDAY=5MO", monday},
        {"FREQ=DAILY;INTERVAL=7;BYDAY=TU", monday},
        {"FREQ=HOURLY;INTERVAL=168;BYDAY=MO", tuesday},
        {"FREQ=MINUTELY;INTERVAL=10080;BYDAY=MO,WE", tuesday},
        // libical counts a month's days for BYSETPOS, not its times, and
        // never matches a daily rule's days counted from the month's end.
        {"FREQ=MONTHLY;BYDAY=MO;BYHOUR=9,10;BYSETPOS=6", monday},
        {"FREQ=DAILY;BYMONTHDAY=-1", monday},
        // libical counts a weekly rule's weeks from the one where it moves
        // the start to the first weekday named: here a Sunday before the
        // start, and the next one four hundred years on.
        {"FREQ=WEEKLY;INTERVAL=20871;BYDAY=SU;BYMONTH=1", monday},
    };
    for (const auto& [rule, start] : never) {
        SCOPED_TRACE(rule.toStdString());
        read(rule, start);
        // The start read back as a local date-time, so the day view of its date must hold just the
        // start, shown as both start and end.
        const QDateTime at = QDateTime::fromString(QString::fromLatin1(start), QStringLiteral("yyyyMMddTHHmmss"));
        const QString line = QStringLiteral("Rule %1/%1").arg(at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        EXPECT_EQ(day(at.date().year(), at.date().month(), at.date().day()), QStringList({line}));
        EXPECT_TRUE(testenv::logged("EventStore: " + root + "/cal/rule.ics: " + refused))
            << testenv::logLines().join('\n').toStdString();
    }

    // Each near shape names one day where it matches, and the file must not be refused. From
    // Monday 1 January 2024, a leap year, BYYEARDAY=366 is 31 December, and 53MO is 30 December,
    // 364 days on. From Tuesday 2 January, BYYEARDAY=-366 first comes in 2028, whose 1 January is
    // day 366 counted from the end.
    const struct {
        QByteArray rule;
        QByteArray start;
        QDate day;
        QStringList times;
    } near[] = {
        // A fifth Monday of February, first and last, in leap years that begin on a Monday.
        {"FREQ=MONTHLY;BYMONTH=2;BYDAY=5MO", monday, {2044, 2, 29}, {"12:00:00"}},
        {"FREQ=MONTHLY;BYMONTH=2;BYDAY=-5MO", monday, {2044, 2, 1}, {"12:00:00"}},
        {"FREQ=YEARLY;BYMONTH=2;BYDAY=5MO", monday, {2044, 2, 29}, {"12:00:00"}},
        {"FREQ=YEARLY;BYMONTH=2;BYDAY=MO;BYSETPOS=5", monday, {2044, 2, 29}, {"12:00:00"}},
        {"FREQ=YEARLY;BYDAY=53MO", monday, {2024, 12, 30}, {"12:00:00"}},
        {"FREQ=YEARLY;BYYEARDAY=366", monday, {2024, 12, 31}, {"12:00:00"}},
        {"FREQ=YEARLY;BYYEARDAY=-366", tuesday, {2028, 1, 1}, {"09:00:00"}},
        {"FREQ=YEARLY;BYWEEKNO=53;BYDAY=TH", monday, {2026, 12, 31}, {"12:00:00"}},
        {"FREQ=MONTHLY;BYDAY=MO;BYSETPOS=5", monday, {2024, 1, 29}, {"12:00:00"}},
        {"FREQ=MONTHLY;BYDAY=MO;BYSETPOS=-5", tuesday, {2024, 4, 1}, {"09:00:00"}},
        {"FREQ=MONTHLY;BYDAY=MO;BYHOUR=9,10;BYSETPOS=5", monday, {2024, 1, 29}, {"09:00:00", "10:00:00"}},
        {"FREQ=MONTHLY;BYMONTH=2;BYMONTHDAY=29", monday, {2024, 2, 29}, {"12:00:00"}},
        {"FREQ=MONTHLY;BYMONTH=2;BYMONTHDAY=-29", monday, {2024, 2, 1}, {"12:00:00"}},
        {"FREQ=MONTHLY;BYMONTH=4,6,9,11,12;BYMONTHDAY=31", monday, {2024, 12, 31}, {"12:00:00"}},
        {"FREQ=MONTHLY;BYMONTH=2", "20240129T120000", {2024, 2, 29}, {"12:00:00"}},
        {"FREQ=MONTHLY;INTERVAL=12;BYMONTH=2;BYDAY=MO", "20240201T120000", {2025, 2, 3}, {"12:00:00"}},
        {"FREQ=WEEKLY;BYMONTH=2;BYDAY=MO", monday, {2024, 2, 5}, {"12:00:00"}},
        {"FREQ=DAILY;BYMONTH=2;BYMONTHDAY=29", monday, {2024, 2, 29}, {"12:00:00"}},
        {"FREQ=DAILY;INTERVAL=7;BYDAY=MO", monday, {2024, 1, 8}, {"12:00:00"}},
        {"FREQ=HOURLY;INTERVAL=168;BYDAY=TU", tuesday, {2024, 1, 9}, {"09:00:00"}},
        {"FREQ=MINUTELY;INTERVAL=10080;BYDAY=TU", tuesday, {2024, 1, 9}, {"09:00:00"}},
    };
    for (const auto& c : near) {
        SCOPED_TRACE(c.rule.toStdString());
        read(c.rule, c.start);
        QStringList lines;
        for (const QString& time : c.times)
            lines << QStringLiteral("Rule %1 %2/%1 %2").arg(c.day.toString(Qt::ISODate), time);
        EXPECT_EQ(day(c.day.year(), c.day.month(), c.day.day()), lines);
        // The refusal line must not appear for a rule that can match.
        EXPECT_FALSE(testenv::logged("EventStore: " + root + "/cal/rule.ics: " + refused));
    }
}

// A rule as generated, its lists as numbers, and the first time libical
// answers it worked out plainly: period after period of the rule from its
// start up to the end of 2582, the last year libical answers, each period's
// days and times one by one. It follows libical where libical departs from
// the standard: BYSETPOS counts a month's or a year's days, not its times,
// and is left aside at weekly and daily frequency; a daily rule's days
// counted from the month's end never match; below daily frequency the rule
// runs on a grid from its start with each listed field at its first value,
// one point each INTERVAL periods when the frequency's own field has no
// list, else one each period of the next field up that has none.
struct PlainRule {
    // The index into the frequencies table of text(), so 6 writes YEARLY.
    int freq = 0; // 0 SECONDLY ... 6 YEARLY
    int interval = 1;
    // text() writes WKST only when this is not Monday, the default.
    int weekStart = 1; // Qt's weekday: 1 Monday ... 7 Sunday
    QList<int> months, monthDays, yearDays, hours, minutes, seconds, setPositions;
    // Position 0 writes the weekday bare; a positive or negative one is written in front of it.
    QList<std::pair<int, int>> days; // position (0: every), Qt's weekday

    // Writes the rule in a fixed order: FREQ, INTERVAL, WKST, BYDAY, then the numeric lists. An
    // INTERVAL of 1, a Monday week start and empty lists are left out, so an empty rule writes
    // only its FREQ.
    QByteArray text() const
    {
        static const char* const frequencies[] = {"SECONDLY", "MINUTELY", "HOURLY", "DAILY", "WEEKLY", "MONTHLY", "YEARLY"};
        // The empty first entry lets Qt's weekday numbers 1 to 7 index the table directly.
        static const char* const weekdays[] = {"", "MO", "TU", "WE", "TH", "FR", "SA", "SU"};
        QByteArray out = "FREQ=" + QByteArray(frequencies[freq]);
        if (interval > 1)
            out += ";INTERVAL=" + QByteArray::number(interval);
        if (weekStart != 1)
            out += ";WKST=" + QByteArray(weekdays[weekStart]);
        auto list = [&](const char* name, const QList<int>& values) {
            if (values.isEmpty())
                return;
            QList<QByteArray> texts;
            for (const int v : values)
                texts << QByteArray::number(v);
            out += ";" + QByteArray(name) + "=" + texts.join(',');
        };
        if (!days.isEmpty()) {
            QList<QByteArray> texts;
            for (const auto& [position, weekday] : days)
                texts << (position ? QByteArray::number(position) : QByteArray()) + weekdays[weekday];
            out += ";BYDAY=" + texts.join(',');
        }
        list("BYMONTH", months);
        list("BYMONTHDAY", monthDays);
        list("BYYEARDAY", yearDays);
        list("BYHOUR", hours);
        list("BYMINUTE", minutes);
        list("BYSECOND", seconds);
        list("BYSETPOS", setPositions);
        return out;
    }
};

// The upper bound of every search in firstAnswer unless a caller passes a nearer one, as the
// yearly comparison does.
const QDate kLastAnswered(2582, 12, 31);

// Day `n` counted from the start (n > 0) or the end (n < 0) of `count` days.
bool countedAt(int n, int index, int count)
{
    // In a leap February (count 29), n = -1 matches index 29 and n = -29 matches index 1; n = 0
    // would need index count + 1, which no day has.
    return n > 0 ? n == index : count + n + 1 == index;
}

// Whether `day` is a weekday the rule names, counting its place among the same weekdays within
// [first, last] from both ends.
bool weekdayAt(const PlainRule& rule, const QDate& day, const QDate& first, const QDate& last)
{
    for (const auto& [position, weekday] : rule.days) {
        if (day.dayOfWeek() != weekday)
            continue;
        // In January 2024, Monday the 29th gives before = 28/7 + 1 = 5 and after = 2/7 + 1 = 1, so
        // 5MO and -1MO both match. When first and last are both the day itself, both counts are 1
        // and only positions 0, 1 and -1 match.
        const int before = static_cast<int>(first.daysTo(day)) / 7 + 1;
        const int after = static_cast<int>(day.daysTo(last)) / 7 + 1;
        if (position == 0 || position == before || -position == after)
            return true;
    }
    return false;
}

// The days of a month or a year the rule names, in order, before BYSETPOS.
QList<QDate> namedDays(const PlainRule& rule, const QDate& start, const QDate& first, const QDate& last, bool inYear)
{
    // Walks month by month from `first`, which callers always pass as a month's first day; BYMONTH
    // rules out whole months.
    QList<QDate> out;
    for (QDate monthFirst = first; monthFirst <= last; monthFirst = monthFirst.addMonths(1)) {
        if (!rule.months.isEmpty() && !rule.months.contains(monthFirst.month()))
            continue;
        const QDate monthLast(monthFirst.year(), monthFirst.month(), monthFirst.daysInMonth());
        for (QDate day = monthFirst; day <= monthLast; day = day.addDays(1)) {
            bool named = true;
            // BYYEARDAY counts within the year and BYMONTHDAY within the month; when both are
            // given a day must satisfy both.
            if (!rule.yearDays.isEmpty())
                named = std::any_of(rule.yearDays.begin(), rule.yearDays.end(),
                    [&](int n) { return countedAt(n, day.dayOfYear(), day.daysInYear()); });
            if (named && !rule.monthDays.isEmpty())
                named = std::any_of(rule.monthDays.begin(), rule.monthDays.end(),
                    [&](int n) { return countedAt(n, day.day(), day.daysInMonth()); });
            // BYDAY counts positions over the whole year only for a yearly rule without BYMONTH;
            // otherwise over the month, so 5MO can never match in a 28-day February.
            if (named && !rule.days.isEmpty())
                named = inYear && rule.months.isEmpty() ? weekdayAt(rule, day, first, last)
                                                        : weekdayAt(rule, day, monthFirst, monthLast);
            // With no day list at all, only the start's day of the month is named, and for a
            // yearly rule without BYMONTH only the start's month as well: a yearly rule from 5
            // March names 5 March of each year.
            if (rule.days.isEmpty() && rule.monthDays.isEmpty() && rule.yearDays.isEmpty())
                named = day.day() == start.day() && (!inYear || !rule.months.isEmpty() || day.month() == start.month());
            if (named)
                out << day;
        }
    }
    // BYSETPOS picks from all the days named in the period, never from its times, matching libical
    // as the header says.
    if (rule.setPositions.isEmpty())
        return out;
    QList<QDate> chosen;
    for (const int p : rule.setPositions) {
        // 1-based from the front, or counted back from the end: in a list of 4, p = -1 picks index
        // 3. Positions beyond the list pick nothing.
        const qsizetype at = p > 0 ? p - 1 : out.size() + p;
        if (at >= 0 && at < out.size())
            chosen << out[at];
    }
    // Picks come in BYSETPOS order, such as -1 before 1, so they are sorted back into date order
    // for firstOnDays.
    std::sort(chosen.begin(), chosen.end());
    return chosen;
}

QList<int> valuesOr(const QList<int>& values, int otherwise)
{
    // An absent BY list gives the single fallback, which callers pass as the start's own hour,
    // minute or second.
    return values.isEmpty() ? QList<int>{otherwise} : values;
}

// The first date-time at or after `start` on the given days, trying hours, minutes and seconds in
// list order. It is the earliest only because the days come in date order and generatedRule keeps
// each list rising.
std::optional<QDateTime> firstOnDays(const PlainRule& rule, const QList<QDate>& days, const QDateTime& start)
{
    for (const QDate& day : days) {
        for (const int h : valuesOr(rule.hours, start.time().hour()))
            for (const int m : valuesOr(rule.minutes, start.time().minute()))
                for (const int s : valuesOr(rule.seconds, start.time().second())) {
                    // The model works entirely in UTC, matching the tests that write DTSTART with
                    // Z.
                    const QDateTime at(day, QTime(h, m, s), Qt::UTC);
                    if (at >= start)
                        return at;
                }
    }
    return std::nullopt;
}

std::optional<QDateTime> firstAnswer(const PlainRule& rule, const QDateTime& start, const QDate& last = kLastAnswered)
{
    // libical refuses a rule that lists a weekday or a day no year holds.
    if (std::any_of(rule.days.begin(), rule.days.end(), [](const auto& d) { return std::abs(d.first) > 53; })
        || std::any_of(rule.yearDays.begin(), rule.yearDays.end(), [](int n) { return std::abs(n) > 366; }))
        return std::nullopt;
    const QDate from = start.date();
    switch (rule.freq) {
    case 6:
        // Steps INTERVAL years from the start's year and takes the first time at or after start
        // among each year's named days; nullopt once `last`'s year is passed.
        for (int year = from.year(); year <= last.year(); year += rule.interval) {
            if (auto at = firstOnDays(rule, namedDays(rule, from, QDate(year, 1, 1), QDate(year, 12, 31), true), start))
                return at;
        }
        return std::nullopt;
    case 5:
        // Steps INTERVAL months from the start's month, naming each month's days on their own.
        for (QDate month(from.year(), from.month(), 1); month <= last; month = month.addMonths(rule.interval)) {
            const QDate monthLast(month.year(), month.month(), month.daysInMonth());
            if (auto at = firstOnDays(rule, namedDays(rule, from, month, monthLast, false), start))
                return at;
        }
        return std::nullopt;
    case 4: {
        // libical first moves the start to the rule's first weekday: back
        // to it, or on to it when the start's weekday comes before it in a
        // week that begins on Sunday and the start does not come before the
        // rule's week start in such a week. Its weeks run from there.
        const auto sundayFirst = [](int weekday) { return weekday % 7 + 1; };
        // Weekdays are renumbered Sunday-first: Sunday 1, Monday 2, up to Saturday 7. For a Monday
        // start (2) with BYDAY=SU (1) and WKST=MO (2), today is not below 2, so shift = 1 - 2 =
        // -1, the Sunday before. For a Sunday start (1) with BYDAY=MO and WKST=MO, 1 < 2, so shift
        // = 2 - 1 - 7 = -6, the Monday before.
        const int today = sundayFirst(from.dayOfWeek());
        // Only the first listed weekday moves the start, which is why generatedRule sorts BYDAY
        // the way libical's reader does.
        const int first = rule.days.isEmpty() ? today : sundayFirst(rule.days.first().second);
        const int shift = first - today - (first != today && today < sundayFirst(rule.weekStart) ? 7 : 0);
        const QDate moved = from.addDays(shift);
        // Weeks begin on WKST, on or before the moved day, and step 7 × INTERVAL days. Days before
        // the real start are dropped later by the at >= start check in firstOnDays.
        for (QDate week = moved.addDays(-((moved.dayOfWeek() - rule.weekStart + 7) % 7)); week <= last;
             week = week.addDays(7 * rule.interval)) {
            QList<QDate> days;
            for (QDate day = week; day < week.addDays(7) && day <= last; day = day.addDays(1)) {
                // Without BYDAY the start's own weekday counts. Within a single week only
                // positions 0, 1 and -1 can match, and BYSETPOS is not applied at this frequency.
                const bool weekday = rule.days.isEmpty() ? day.dayOfWeek() == from.dayOfWeek()
                                                         : weekdayAt(rule, day, week, week.addDays(6));
                if (weekday && (rule.months.isEmpty() || rule.months.contains(day.month())))
                    days << day;
            }
            if (auto at = firstOnDays(rule, days, start))
                return at;
        }
        return std::nullopt;
    }
    case 3:
        // Daily: every day from the start, month by month, so BYMONTH can skip a whole month at
        // once.
        for (QDate month(from.year(), from.month(), 1); month <= last; month = month.addMonths(1)) {
            if (!rule.months.isEmpty() && !rule.months.contains(month.month()))
                continue;
            // The first month begins at the start day, not at the month's first.
            for (QDate day = std::max(month, from); day.month() == month.month(); day = day.addDays(1)) {
                // INTERVAL counts days from the start. BYMONTHDAY matches only its positive
                // values, so days counted from the month's end never match, as libical does. BYDAY
                // uses the one-day span, so only positions 0 and ±1 can match.
                if (from.daysTo(day) % rule.interval != 0
                    || (!rule.monthDays.isEmpty() && !rule.monthDays.contains(day.day()))
                    || (!rule.days.isEmpty() && !weekdayAt(rule, day, day, day)))
                    continue;
                if (auto at = firstOnDays(rule, {day}, start))
                    return at;
            }
        }
        return std::nullopt;
    default:
        break;
    }
    // Below daily frequency: the grid's points, and the times each opens, in
    // seconds from the start's day. Which points fit repeats with the point's
    // place in the week; one that does not fit skips the day, hour or minute
    // that rules it out.
    const int unit = rule.freq == 2 ? 3600 : rule.freq == 1 ? 60 : 1;
    // Whether the frequency's own field has a list, such as BYHOUR for HOURLY.
    const bool own = rule.freq == 2 ? !rule.hours.isEmpty()
        : rule.freq == 1            ? !rule.minutes.isEmpty()
                                    : !rule.seconds.isEmpty();
    // Worked spacings: HOURLY with INTERVAL=5 and no BYHOUR gives 18000 s. HOURLY with BYHOUR
    // gives one point a day, 86400. MINUTELY with BYMINUTE and no BYHOUR gives one an hour, 3600.
    // SECONDLY with BYSECOND and no BYMINUTE gives one a minute, 60.
    qint64 spacing = qint64(rule.interval) * unit;
    if (own)
        spacing = rule.minutes.isEmpty() && rule.freq == 0 ? 60 : rule.hours.isEmpty() ? 3600 : 86400;
    // The span each point opens: a point opens every listed value of the fields finer than this
    // span.
    const qint64 period = own ? spacing : unit;
    const QTime startTime = start.time();
    // The grid's anchor: the first listed value of each field, else the start's own. A 09:20:00
    // start with BYMINUTE=0,30 gives 09:00:00, 32400 s.
    const qint64 base = valuesOr(rule.hours, startTime.hour())[0] * 3600
        + valuesOr(rule.minutes, startTime.minute())[0] * 60 + valuesOr(rule.seconds, startTime.second())[0];
    const qint64 begin = startTime.msecsSinceStartOfDay() / 1000;
    // The search ends with the whole of `last`, in seconds from the start's midnight.
    const qint64 end = (from.daysTo(last) + 1) * 86400;
    // The last grid point at or before begin, but not before base. With base 32400, spacing 3600
    // and begin 36500, (36500 - 32400) / 3600 = 1 gives 36000. With begin 30000, the count is 0 -
    // 1, clamped to 0, so base itself.
    const qint64 firstPoint = base + std::max<qint64>(0, (begin - base) / spacing - (begin < base ? 1 : 0)) * spacing;
    // Which points fit repeats with the weekday, so after lcm(spacing, one week) the pattern
    // returns and the search can stop. A spacing of 18000 s gives 3024000 s, five weeks.
    const qint64 turn = std::lcm(spacing, qint64(7 * 86400));
    for (qint64 point = firstPoint; point <= firstPoint + turn && point < end;) {
        const QDate day = from.addDays(point / 86400);
        const int h = static_cast<int>(point % 86400 / 3600);
        const int m = static_cast<int>(point % 3600 / 60);
        const int s = static_cast<int>(point % 60);
        qint64 next = point + 1;
        // A point that fails BYDAY jumps to the next midnight, one that fails BYHOUR to the next
        // hour, BYMINUTE to the next minute, BYSECOND to the next second; the step at the end
        // lifts the result onto the grid.
        if (!rule.days.isEmpty() && !weekdayAt(rule, day, day, day))
            next = (point / 86400 + 1) * 86400;
        else if (!rule.hours.isEmpty() && !rule.hours.contains(h))
            next = (point / 3600 + 1) * 3600;
        else if (!rule.minutes.isEmpty() && !rule.minutes.contains(m))
            next = (point / 60 + 1) * 60;
        else if (rule.seconds.isEmpty() || rule.seconds.contains(s)) {
            // A fitting point opens the listed values finer than its period: a point spaced a day
            // apart opens every BYHOUR value, with BYMINUTE or its own minute, and BYSECOND or its
            // own second.
            QList<int> hours{h}, minutes{m}, seconds{s};
            if (period > 3600)
                hours = rule.hours;
            if (period > 60)
                minutes = valuesOr(rule.minutes, m);
            if (period > 1)
                seconds = valuesOr(rule.seconds, s);
            for (const int hh : hours)
                for (const int mm : minutes)
                    for (const int ss : seconds) {
                        // Counted from the start's midnight in UTC; times before begin or from end
                        // on are passed over, and the first one inside is the answer.
                        const qint64 at = point / 86400 * 86400 + hh * 3600 + mm * 60 + ss;
                        if (at >= begin && at < end)
                            return QDateTime(from, QTime(0, 0), Qt::UTC).addSecs(at);
                    }
        }
        // Rounds `next` up to a grid point: base + ceil((next - base) / spacing) × spacing.
        point = base + (next - base + spacing - 1) / spacing * spacing;
    }
    return std::nullopt;
}

// Rules of every frequency in the shapes the store expands, their values
// around the edges of what a period holds.
PlainRule generatedRule(std::mt19937& random, int freq)
{
    // Uniform over both ends, drawn from the caller's generator, so a fixed seed repeats every
    // rule.
    auto pick = [&](int lowest, int highest) { return std::uniform_int_distribution<int>(lowest, highest)(random); };
    // pick(1, most) draws from the pool, sorted and with duplicates removed; repeated pool
    // entries, such as 2 three times, weight those values.
    auto some = [&](std::initializer_list<int> pool, int most) {
        QList<int> values;
        for (int i = pick(1, most); i > 0; --i)
            values << pool.begin()[pick(0, static_cast<int>(pool.size()) - 1)];
        std::sort(values.begin(), values.end());
        values.erase(std::unique(values.begin(), values.end()), values.end());
        return values;
    };
    // One to three pairs, each a position from the pool and any Qt weekday; duplicates go after
    // the sort at the end.
    auto weekdays = [&](std::initializer_list<int> positions) {
        QList<std::pair<int, int>> days;
        for (int i = pick(1, 3); i > 0; --i)
            days.append({positions.begin()[pick(0, static_cast<int>(positions.size()) - 1)], pick(1, 7)});
        return days;
    };
    PlainRule rule;
    rule.freq = freq;
    // Intervals that line up with a day, a week, a month or a year, and some that do not.
    static const std::initializer_list<int> intervals[] = {{1, 7, 60, 3600, 21600, 10080, 17},
        {1, 7, 60, 1440, 10080, 10081, 2520, 25}, {1, 5, 24, 48, 167, 168, 336, 2016}, {1, 2, 7, 14, 28, 365, 1461, 4800},
        {1, 2, 4, 52, 53, 313, 20871}, {1, 2, 3, 12, 24, 48, 4800}, {1, 2, 4, 5, 100, 400}};
    if (pick(0, 1))
        rule.interval = intervals[freq].begin()[pick(0, static_cast<int>(intervals[freq].size()) - 1)];
    if (pick(0, 3) == 0)
        rule.weekStart = pick(1, 7);
    switch (freq) {
    case 6:
        // A yearly rule with BYYEARDAY takes no other day list; the break skips months, weekdays
        // and month days.
        if (pick(0, 3) == 0) {
            rule.yearDays = some({1, 59, 60, 365, 366, 367, -1, -60, -366, -367}, 2);
            break;
        }
        if (pick(0, 2))
            rule.months = some({1, 2, 2, 2, 3, 4, 6, 9, 11, 12}, 3);
        // Positions around what the period holds: ±53 and ±54 over a whole year, ±5 and ±6 within
        // a month.
        if (pick(0, 1))
            rule.days = rule.months.isEmpty() ? weekdays({0, 1, 5, 52, 53, 54, -1, -5, -53, -54})
                                              : weekdays({0, 1, 4, 5, 6, -1, -5, -6});
        if (!rule.months.isEmpty() && pick(0, 2) == 0)
            rule.monthDays = some({1, 28, 29, 30, 31, -1, -29, -30, -31}, 2);
        break;
    case 5:
        if (pick(0, 1))
            rule.days = weekdays({0, 0, 1, 2, 4, 5, 6, -1, -5, -6});
        if (pick(0, 2) == 0)
            rule.monthDays = some({1, 2, 8, 15, 28, 29, 30, 31, -1, -28, -29, -30, -31}, 3);
        if (pick(0, 1))
            rule.months = some({1, 2, 2, 2, 4, 6, 9, 11, 12}, 3);
        break;
    case 4:
    case 3:
        // Weekly and daily rules get plain weekdays only, the shape the store expands.
        if (pick(0, 1))
            rule.days = weekdays({0});
        if (freq == 3 && pick(0, 1))
            rule.monthDays = some({1, 13, 28, 29, 30, 31, -1, -29, -30, -31}, 2);
        if (pick(0, 1))
            rule.months = some({1, 2, 2, 2, 4, 6, 9, 11, 12}, 3);
        break;
    default:
        // HOURLY and MINUTELY may get plain weekdays; SECONDLY never does.
        if (freq > 0 && pick(0, 1))
            rule.days = weekdays({0});
        break;
    }
    // BYSETPOS only at daily frequency and above; the model applies it only at monthly and yearly.
    if (freq >= 3 && pick(0, 2) == 0)
        rule.setPositions = some({1, 2, 3, 4, 5, 6, 7, 10, 53, 54, 366, -1, -2, -5, -6, -7}, 2);
    if (pick(0, 2) == 0)
        rule.hours = some({0, 1, 5, 9, 12, 23}, freq == 2 ? 3 : 2);
    if (pick(0, 3) == 0)
        rule.minutes = some({0, 1, 30, 59}, 2);
    if (pick(0, 4) == 0)
        rule.seconds = some({0, 1, 30, 59}, 2);
    // Weekdays in the order libical's reader puts them, from the week's first, each once.
    std::sort(rule.days.begin(), rule.days.end(), [&](const auto& a, const auto& b) {
        const auto key = [&](const std::pair<int, int>& day) {
            // The key is the weekday's distance from WKST, then the position: with WKST=WE, WE
            // sorts first and TU last.
            return std::pair((day.second - rule.weekStart + 7) % 7, day.first);
        };
        return key(a) < key(b);
    });
    // After the sort equal pairs are adjacent, so unique drops every duplicate.
    rule.days.erase(std::unique(rule.days.begin(), rule.days.end()), rule.days.end());
    return rule;
}

// Generated rules of every frequency, about one in six never matching: the
// store refuses a rule exactly when the plain answer finds no time of it up
// to the end of 2582 (for a yearly rule, within the forty years it looks
// ahead), and otherwise shows the first time the plain answer finds.
TEST_F(VdirEventStoreTest, GeneratedRulesAreRefusedExactlyWhenTheyNeverMatch)
{
    // A fixed seed: every run generates the same 700 rules and the same starts.
    std::mt19937 random(20240603);
    auto pick = [&](int lowest, int highest) { return std::uniform_int_distribution<int>(lowest, highest)(random); };
    const QString refused = QStringLiteral("repeat rule of \"Generated\" cannot be expanded, only its first occurrence is kept");
    int rules = 0;
    int never = 0;
    QStringList wrong;
    for (int n = 0; n < 700; ++n) {
        // 100 rules of each frequency, in turn.
        const int freq = n % 7;
        const PlainRule rule = generatedRule(random, freq);
        // Mostly near now, some in libical's first and last centuries.
        const int year = pick(0, 6) == 0 ? pick(1583, 1700) : pick(0, 6) == 0 ? pick(2540, 2580) : pick(2020, 2080);
        // A quarter of the starts fall on day 29 to 31, some of them invalid for their month.
        const QDate date(year, pick(1, 12), pick(0, 3) ? pick(1, 28) : pick(29, 31));
        QTime time(pick(0, 23), pick(0, 59), pick(0, 59));
        // Below daily frequency libical may pass over its first times in the
        // start's period unless the start holds each listed field at its
        // first value; only such starts are compared time for time.
        const bool steady = freq >= 3 || pick(0, 1);
        if (freq < 3 && steady)
            time = QTime(rule.hours.value(0, time.hour()), rule.minutes.value(0, time.minute()), rule.seconds.value(0, time.second()));
        // An impossible date such as 31 April skips the rule without counting it.
        if (!date.isValid())
            continue;
        const QDateTime start(date, time, Qt::UTC);
        // A yearly rule is searched forty years ahead, capped at 2582; every other frequency up to
        // 2582.
        const QDate last = freq == 6 ? QDate(std::min(year + 40, kLastAnswered.year()), 12, 31) : kLastAnswered;
        const std::optional<QDateTime> first = firstAnswer(rule, start, last);

        root = testenv::makeTempDir(QStringLiteral("generated"));
        store = std::make_shared<platform::VdirEventStore>(root);
        testenv::clearLog();
        const QByteArray text = rule.text();
        write(QStringLiteral("cal/rule.ics"),
            calendar(vevent("UID:g\r\nSUMMARY:Generated\r\nDTSTART:"
                + start.toString(QStringLiteral("yyyyMMddTHHmmssZ")).toLatin1() + "\r\nRRULE:" + text + "\r\n")));
        // A one-second window at the model's first time, or at the start when the model finds
        // none.
        const QDateTime at = first.value_or(start);
        QList<QDateTime> found;
        for (const auto& e : store->eventsMatching(
                 platform::EventStore::predicateForEvents(at, at.addSecs(1), store->calendars(EntityType::event))))
            found << e->startDate.toUTC();
        // The refusal is read from the log line naming this file.
        const bool wasRefused = testenv::logged("EventStore: " + root + "/cal/rule.ics: " + refused);
        const QString where = QStringLiteral("RRULE:%1 from %2").arg(QString::fromLatin1(text), start.toString(Qt::ISODate));
        // Three ways to disagree: kept though it never matches, refused though it matches, or kept
        // but missing its first time, the last checked only for starts where the times are
        // comparable.
        if (!first && !wasRefused)
            wrong << where + QStringLiteral(": never matches, but is kept");
        else if (first && wasRefused)
            wrong << where + QStringLiteral(": refused, but first matches at ") + first->toString(Qt::ISODate);
        else if (first && steady && !found.contains(*first))
            wrong << where + QStringLiteral(": nothing at its first time ") + first->toString(Qt::ISODate);
        never += first ? 0 : 1;
        ++rules;
    }
    // More than a tenth of the rules never matching shows the generator still reaches the refusal
    // path.
    EXPECT_GT(never, rules / 10);
    EXPECT_TRUE(wrong.isEmpty()) << wrong.size() << " of " << rules << " rules (" << never << " never matching) wrong:\n"
                                 << wrong.mid(0, 30).join(QLatin1Char('\n')).toStdString();
}

// Twenty endless events a second in two files: the query keeps twenty thousand and says
// so once, and the plain events of other files are never crowded out.
TEST_F(VdirEventStoreTest, OneQueryHoldsAtMostItsCapOfEvents)
{
    // Two files of 10 secondly events each in calendar a, all from midnight of 1 June, and one
    // plain event in calendar b.
    for (const char* name : {"ticks", "tocks"}) {
        QByteArray ticks;
        for (int i = 0; i < 10; ++i)
            ticks += vevent("UID:" + QByteArray(name) + QByteArray::number(i) + "\r\nSUMMARY:Tick\r\nDTSTART:20240601T000000Z\r\nRRULE:FREQ=SECONDLY\r\n");
        write(QStringLiteral("a/%1.ics").arg(name), calendar(ticks));
    }
    write(QStringLiteral("b/plain.ics"), calendar(vevent("UID:p\r\nSUMMARY:Plain\r\nDTSTART:20240601T100000Z\r\n")));
    const QString line = QStringLiteral("EventStore: more than 20000 events in one query, the rest left out");
    auto lines = [&] { return testenv::logLines().count(line); };

    const auto june = eventsOn(QDate(2024, 6, 1));
    // 20 events a second fill 20000 within the first 1000 seconds of the day; the query holds no
    // more than that.
    EXPECT_EQ(june.size(), 20000);
    // Plain must survive the cut: the query may not be filled by a's endless events at b's
    // expense.
    EXPECT_EQ(std::count_if(june.begin(), june.end(), [](const auto& e) { return e->title == "Plain"; }), 1);
    EXPECT_EQ(lines(), 1);
    EXPECT_EQ(eventsOn(QDate(2024, 6, 2)).size(), 20000);
    // Every query over the cap after the first adds no line.
    EXPECT_EQ(lines(), 1) << "said once while every query runs into it";
    // 31 May lies before every start, so that query holds nothing and stays under the cap.
    EXPECT_TRUE(eventsOn(QDate(2024, 5, 31)).isEmpty());
    EXPECT_EQ(eventsOn(QDate(2024, 6, 3)).size(), 20000);
    // After a query under the cap, the next one over it logs again.
    EXPECT_EQ(lines(), 2) << "said again after a query below it";
}

// A rule that makes libical try every second of every day and match none
// costs its file's share of the query's work, not the other files'.
TEST_F(VdirEventStoreTest, ACostlyFileSpendsOnlyItsShareOfTheQuery)
{
    // Builds the lists 0 to 23 and 0 to 59 as comma-separated text.
    QByteArray hours, minutes;
    for (int i = 0; i < 60; ++i) {
        if (i < 24)
            hours += (i ? "," : "") + QByteArray::number(i);
        minutes += (i ? "," : "") + QByteArray::number(i);
    }
    // Every second of every day, but in February only, so a June day holds none while the search
    // still goes through them.
    write(QStringLiteral("cal/a-costly.ics"),
        calendar(vevent("UID:c\r\nSUMMARY:Costly\r\nDTSTART:20240101T000000Z\r\nRRULE:FREQ=DAILY;BYMONTH=2;BYHOUR="
            + hours + ";BYMINUTE=" + minutes + ";BYSECOND=" + minutes + "\r\n")));
    write(QStringLiteral("cal/b-weekly.ics"),
        calendar(vevent("UID:w\r\nSUMMARY:Weekly\r\nDTSTART;TZID=Europe/Berlin:20240101T100000\r\nRRULE:FREQ=WEEKLY\r\n")));
    // Weekly on Mondays at 10:00 Berlin from Monday 1 January; 3 June is a Monday, so it must
    // appear despite the costly file.
    EXPECT_EQ(day(2024, 6, 3), QStringList({"Weekly 2024-06-03 10:00:00/2024-06-03 10:00:00"}));
    // The costly file is cut short under its own name.
    EXPECT_TRUE(testenv::logged("EventStore: " + root + "/cal/a-costly.ics: repeating event with too many occurrences, cut short"));
    // No query-wide line: only that file's share was spent.
    EXPECT_FALSE(testenv::logged("EventStore: too many repeating events in one query, some cut short"));
}

// Two queries at once read a changed file once between them.
TEST_F(VdirEventStoreTest, OverlappingQueriesReadEachFileOnce)
{
    // A 4 MB description makes the read slow enough for the four threads to overlap, and the
    // unknown zone Nowhere gives each read of the file one line to count.
    write(QStringLiteral("cal/big.ics"),
        calendar(vevent("UID:b\r\nSUMMARY:Big\r\nDTSTART;TZID=Nowhere:20240601T100000\r\nDESCRIPTION:"
            + QByteArray(4 * 1000 * 1000, 'x') + "\r\n")));
    std::vector<std::thread> queries;
    std::vector<qsizetype> found(4, -1);
    for (size_t i = 0; i < found.size(); ++i)
        queries.emplace_back([&, i] { found[i] = eventsOn(QDate(2024, 6, 1)).size(); });
    for (auto& query : queries)
        query.join();
    // Every query finds the one event.
    EXPECT_EQ(found, std::vector<qsizetype>(4, 1));
    // Exactly one line means the file was read once for all four queries.
    EXPECT_EQ(testenv::logLines().count("EventStore: " + root + "/cal/big.ics: unknown time zone \"Nowhere\", read as local time"), 1) << testenv::logLines().join("\n").toStdString();
}

TEST_F(VdirEventStoreTest, ToDosBecomeRemindersWithTheirDueParts)
{
    // A date-only due date and priority 1.
    write(QStringLiteral("tasks/a.ics"),
        calendar("BEGIN:VTODO\r\nUID:date\r\nSUMMARY:Pay rent\r\nDUE;VALUE=DATE:20240605\r\nPRIORITY:1\r\n"
                 "DESCRIPTION:Before noon\r\nEND:VTODO\r\n"));
    // Due 17:00 in New York, kept with its zone.
    write(QStringLiteral("tasks/b.ics"),
        calendar("BEGIN:VTODO\r\nUID:time\r\nSUMMARY:Call\r\nDUE;TZID=America/New_York:20240604T170000\r\n"
                 "PRIORITY:5\r\nEND:VTODO\r\n"));
    // Completed either by STATUS:COMPLETED or by a COMPLETED time alone.
    write(QStringLiteral("tasks/c.ics"),
        calendar("BEGIN:VTODO\r\nUID:done\r\nSUMMARY:Done\r\nSTATUS:COMPLETED\r\nEND:VTODO\r\n"
                 "BEGIN:VTODO\r\nUID:done2\r\nSUMMARY:Done too\r\nCOMPLETED:20240601T100000Z\r\nEND:VTODO\r\n"));
    // An open to-do without a due date, and one due at a UTC time with priority 12.
    write(QStringLiteral("tasks/d.ics"),
        calendar("BEGIN:VTODO\r\nUID:open\r\nSUMMARY:Someday\r\nSTATUS:NEEDS-ACTION\r\nEND:VTODO\r\n"
                 "BEGIN:VTODO\r\nUID:utc\r\nSUMMARY:Utc\r\nDUE:20240604T080000Z\r\nPRIORITY:12\r\nEND:VTODO\r\n"));
    write(QStringLiteral("tasks/e.ics"), todomanCancelled);
    const auto found = reminders();
    ASSERT_TRUE(found);
    QHash<QString, platform::ReminderRef> byId;
    for (const auto& r : *found)
        byId.insert(r->calendarItemIdentifier, r);
    // Seven to-dos in all: date, time, done, done2, open, utc and the cancelled one.
    ASSERT_EQ(byId.size(), 7);

    const auto& rent = byId["date"];
    EXPECT_EQ(rent->title, "Pay rent");
    EXPECT_EQ(rent->notes, "Before noon");
    EXPECT_EQ(rent->priority, 1);
    EXPECT_FALSE(rent->isCompleted);
    ASSERT_TRUE(rent->dueDateComponents);
    EXPECT_EQ(rent->dueDateComponents->day, 5);
    EXPECT_FALSE(rent->dueDateComponents->hour) << "a date-only due date has no time of day";
    EXPECT_FALSE(rent->dueDateComponents->minute);
    // A date-only due date resolves at local midnight: 00:00 on 5 June in Berlin is 22:00Z on 4
    // June.
    EXPECT_EQ(rent->dueDateComponents->date(), QDateTime(QDate(2024, 6, 5), QTime(0, 0), Qt::LocalTime).toUTC());
    EXPECT_EQ(rent->calendar->calendarIdentifier, "tasks");

    const auto& call = byId["time"];
    EXPECT_EQ(call->priority, 5);
    EXPECT_EQ(call->dueDateComponents->hour, 17);
    EXPECT_EQ(call->dueDateComponents->minute, 0);
    EXPECT_EQ(call->dueDateComponents->timeZone, QTimeZone("America/New_York"));
    // 17:00 EDT (UTC-4) is 21:00Z.
    EXPECT_EQ(call->dueDateComponents->date(), QDateTime(QDate(2024, 6, 4), QTime(21, 0), Qt::UTC));
    EXPECT_EQ(byId["utc"]->dueDateComponents->date(), QDateTime(QDate(2024, 6, 4), QTime(8, 0), Qt::UTC));
    EXPECT_EQ(byId["utc"]->priority, 0) << "a priority outside 0 to 9 means none";

    EXPECT_TRUE(byId["done"]->isCompleted);
    EXPECT_TRUE(byId["done2"]->isCompleted);
    EXPECT_TRUE(byId["df2600d2bcd042edbe230ede8b9ffa59@vm"]->isCompleted) << "a cancelled to-do is not open";
    EXPECT_FALSE(byId["open"]->isCompleted);
    EXPECT_FALSE(byId["open"]->dueDateComponents);
}

// A daily stand-up at 9:00 from Monday 1 January 2024, and its 3 January moved to 14:00.
QByteArray standup(const QByteArray& fields)
{
    // The caller's fields come before DTSTART and carry any SUMMARY and SEQUENCE; the daily rule
    // repeats from Monday 1 January.
    return vevent("UID:standup\r\n" + fields + "DTSTART;TZID=Europe/Berlin:20240101T090000\r\n"
                  "DTEND;TZID=Europe/Berlin:20240101T093000\r\nRRULE:FREQ=DAILY\r\n");
}

// RECURRENCE-ID names the original 09:00 occurrence on 3 January that this copy replaces at 14:00.
const QByteArray movedStandup =
    vevent("UID:standup\r\nSUMMARY:Standup (moved)\r\nRECURRENCE-ID;TZID=Europe/Berlin:20240103T090000\r\n"
           "DTSTART;TZID=Europe/Berlin:20240103T140000\r\nDTEND;TZID=Europe/Berlin:20240103T143000\r\n");

// A review at 10:00 from Monday 1 January 2024, weekly when its fields say so.
QByteArray review(const QByteArray& fields)
{
    // Fields come after SUMMARY, so a caller adds SEQUENCE, RRULE or EXDATE.
    return vevent("UID:review\r\nSUMMARY:Review\r\n" + fields + "DTSTART;TZID=Europe/Berlin:20240101T100000\r\n"
                  "DTEND;TZID=Europe/Berlin:20240101T110000\r\n");
}

QString reviewOn(int day)
{
    // The day padded to two digits, as day() shows it: reviewOn(8) gives "2024-01-08".
    return QStringLiteral("Review 2024-01-%1 10:00:00/2024-01-%1 11:00:00").arg(day, 2, 10, QLatin1Char('0'));
}

// Exports and subscriptions write one event more than once. Each copy of a
// series, of a changed occurrence or of a plain event shows once, as its
// current revision (the highest SEQUENCE, then the latest LAST-MODIFIED, else
// DTSTAMP), in whatever order the file holds them, with one line for the file.
TEST_F(VdirEventStoreTest, CopiesOfOneEventInAFileShowItsCurrentRevisionOnce)
{
    const QByteArray weekly = "RRULE:FREQ=WEEKLY\r\n";
    const QByteArray without15th = weekly + "EXDATE;TZID=Europe/Berlin:20240115T100000\r\n";
    // Lunch on Friday 5 January at `at`, lasting one hour, with the caller's revision fields.
    auto lunch = [](const char* title, const QByteArray& fields, const QByteArray& at) {
        return vevent("UID:lunch\r\nSUMMARY:" + QByteArray(title) + "\r\n" + fields + "DTSTART;TZID=Europe/Berlin:20240105T"
            + at + "\r\nDURATION:PT1H\r\n");
    };
    const QString oneLeftOut = QStringLiteral("1 older copy of an event left out");
    // Each case lists the copies, the days to check with their expected lines, and the one log
    // line for the file, if any.
    const struct {
        const char* name;
        QList<QByteArray> copies; // read in this order and in the opposite one
        QList<std::pair<QDate, QStringList>> days;
        QString logged;
    } cases[] = {
        {"a changed occurrence written twice", {standup("SUMMARY:Standup\r\n"), movedStandup, movedStandup},
            {{{2024, 1, 2}, {"Standup 2024-01-02 09:00:00/2024-01-02 09:30:00"}},
                {{2024, 1, 3}, {"Standup (moved) 2024-01-03 14:00:00/2024-01-03 14:30:00"}}},
            oneLeftOut},
        {"a series in two revisions, the newer without 15 January",
            {review("SEQUENCE:1\r\n" + weekly), review("SEQUENCE:2\r\n" + without15th)},
            {{{2024, 1, 8}, {reviewOn(8)}}, {{2024, 1, 15}, {}}, {{2024, 1, 22}, {reviewOn(22)}}}, oneLeftOut},
        {"a series in three revisions",
            {review("SEQUENCE:1\r\n" + weekly), review("SEQUENCE:3\r\n" + without15th), review("SEQUENCE:2\r\n" + weekly)},
            {{{2024, 1, 8}, {reviewOn(8)}}, {{2024, 1, 15}, {}}}, "2 older copies of events left out"},
        {"the changed occurrence applies to the revision shown",
            {standup("SUMMARY:Standup\r\n"), standup("SUMMARY:Daily standup\r\nSEQUENCE:1\r\n"), movedStandup},
            {{{2024, 1, 2}, {"Daily standup 2024-01-02 09:00:00/2024-01-02 09:30:00"}},
                {{2024, 1, 3}, {"Standup (moved) 2024-01-03 14:00:00/2024-01-03 14:30:00"}}},
            oneLeftOut},
        {"a tie in SEQUENCE goes to the later LAST-MODIFIED, not to an export's DTSTAMP",
            {lunch("Lunch", "SEQUENCE:1\r\nLAST-MODIFIED:20240102T080000Z\r\nDTSTAMP:20240110T080000Z\r\n", "120000"),
                lunch("Lunch, later", "SEQUENCE:1\r\nLAST-MODIFIED:20240104T080000Z\r\nDTSTAMP:20240101T080000Z\r\n", "130000")},
            {{{2024, 1, 5}, {"Lunch, later 2024-01-05 13:00:00/2024-01-05 14:00:00"}}}, oneLeftOut},
        {"without LAST-MODIFIED, to the later DTSTAMP",
            {lunch("Lunch", "DTSTAMP:20240103T080000Z\r\n", "120000"), lunch("Lunch, later", "DTSTAMP:20240104T080000Z\r\n", "130000")},
            {{{2024, 1, 5}, {"Lunch, later 2024-01-05 13:00:00/2024-01-05 14:00:00"}}}, oneLeftOut},
        {"a higher SEQUENCE wins over a later LAST-MODIFIED",
            {lunch("Lunch", "SEQUENCE:2\r\nLAST-MODIFIED:20240102T080000Z\r\n", "120000"),
                lunch("Lunch, earlier", "SEQUENCE:1\r\nLAST-MODIFIED:20240104T080000Z\r\n", "110000")},
            {{{2024, 1, 5}, {"Lunch 2024-01-05 12:00:00/2024-01-05 13:00:00"}}}, oneLeftOut},
        {"a full tie shows once", {lunch("Lunch", "SEQUENCE:1\r\nDTSTAMP:20240103T080000Z\r\n", "120000"),
                                      lunch("Lunch", "SEQUENCE:1\r\nDTSTAMP:20240103T080000Z\r\n", "120000")},
            {{{2024, 1, 5}, {"Lunch 2024-01-05 12:00:00/2024-01-05 13:00:00"}}}, oneLeftOut},
        {"a newer revision that no longer repeats", {review("SEQUENCE:1\r\n" + weekly), review("SEQUENCE:2\r\n")},
            {{{2024, 1, 1}, {reviewOn(1)}}, {{2024, 1, 8}, {}}}, oneLeftOut},
        {"a newer revision that repeats", {review("SEQUENCE:1\r\n"), review("SEQUENCE:2\r\n" + weekly)},
            {{{2024, 1, 1}, {reviewOn(1)}}, {{2024, 1, 8}, {reviewOn(8)}}}, oneLeftOut},
        {"a changed occurrence of an event that does not repeat stands in for it",
            {lunch("Lunch", {}, "120000"),
                vevent("UID:lunch\r\nSUMMARY:Lunch (moved)\r\nRECURRENCE-ID;TZID=Europe/Berlin:20240105T120000\r\n"
                       "DTSTART;TZID=Europe/Berlin:20240105T150000\r\nDURATION:PT1H\r\n")},
            {{{2024, 1, 5}, {"Lunch (moved) 2024-01-05 15:00:00/2024-01-05 16:00:00"}}}, {}},
        {"events without a UID are not copies of each other",
            {vevent("SUMMARY:Call\r\nDTSTART:20240105T110000Z\r\n"), vevent("SUMMARY:Call\r\nDTSTART:20240105T110000Z\r\n")},
            {{{2024, 1, 5}, {"Call 2024-01-05 12:00:00/2024-01-05 12:00:00", "Call 2024-01-05 12:00:00/2024-01-05 12:00:00"}}},
            {}},
    };
    for (const auto& c : cases) {
        // Each case runs in both orders, so the choice may not depend on which copy comes first.
        for (const bool reversed : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (reversed ? ", in the opposite order" : ""));
            startOver();
            QByteArray body;
            for (const QByteArray& copy : c.copies)
                body = reversed ? copy + body : body + copy;
            write(QStringLiteral("cal/item.ics"), calendar(body));
            for (const auto& [date, events] : c.days)
                EXPECT_EQ(day(date.year(), date.month(), date.day()), events) << date.toString(Qt::ISODate).toStdString();
            // The log must hold exactly that one line, or nothing when the case names none.
            EXPECT_EQ(testenv::logLines(),
                c.logged.isEmpty() ? QStringList() : QStringList{"EventStore: " + root + "/cal/item.ics: " + c.logged});
        }
    }
}

// A to-do written more than once, in one file or in two files of one list,
// is one reminder in the state of its current revision; the list's other
// to-dos stay.
TEST_F(VdirEventStoreTest, CopiesOfOneToDoMakeOneReminderInItsCurrentState)
{
    // The same UID each time; only the revision fields differ.
    auto passport = [](const QByteArray& fields) {
        return "BEGIN:VTODO\r\nUID:passport\r\nSUMMARY:Renew passport\r\n" + fields + "END:VTODO\r\n";
    };
    const QByteArray open = passport("SEQUENCE:1\r\nSTATUS:NEEDS-ACTION\r\n");
    const QByteArray done = passport("SEQUENCE:2\r\nSTATUS:COMPLETED\r\n");
    const QByteArray plants = "BEGIN:VTODO\r\nUID:plants\r\nSUMMARY:Water plants\r\nEND:VTODO\r\n";
    const struct {
        const char* name;
        QList<QByteArray> copies; // in this order and the opposite one
        bool apart;               // each in a file of its own, else all in one
        // Used only to tell which file's copy wins when the copies are apart, and so which file
        // the log line names.
        int newest;               // which of the copies holds the current revision
        QString passport;         // "open" or "done"
    } cases[] = {
        {"completed in the newer revision", {open, done}, false, 1, "done"},
        {"reopened in the newer revision", {passport("SEQUENCE:1\r\nSTATUS:COMPLETED\r\n"), passport("SEQUENCE:2\r\n")}, false,
            1, "open"},
        {"a tie in SEQUENCE goes to the later LAST-MODIFIED",
            {passport("LAST-MODIFIED:20240104T080000Z\r\nCOMPLETED:20240104T080000Z\r\n"),
                passport("LAST-MODIFIED:20240102T080000Z\r\n")},
            false, 0, "done"},
        {"a full tie", {open, open}, false, 0, "open"},
        {"completed in the newer revision, in another file", {open, done}, true, 1, "done"},
        {"reopened in the newer revision, in another file", {done, passport("SEQUENCE:3\r\n")}, true, 1, "open"},
    };
    for (const auto& c : cases) {
        for (const bool reversed : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (reversed ? ", in the opposite order" : ""));
            startOver();
            QList<QByteArray> copies = c.copies;
            int newest = c.newest;
            if (reversed) {
                std::reverse(copies.begin(), copies.end());
                // Reversing swaps the positions: with two copies, newest 1 becomes 0.
                newest = static_cast<int>(copies.size()) - 1 - newest;
            }
            const QString a = root + "/tasks/a.ics";
            const QString b = root + "/tasks/b.ics";
            if (c.apart) {
                // Apart, a.ics holds plants and the first copy and b.ics the second; together, all
                // go into a.ics after plants.
                write(QStringLiteral("tasks/a.ics"), calendar(plants + copies[0]));
                write(QStringLiteral("tasks/b.ics"), calendar(copies[1]));
            } else {
                write(QStringLiteral("tasks/a.ics"), calendar(plants + copies.join()));
            }
            QStringList found;
            for (const auto& reminder : reminders().value_or(QList<platform::ReminderRef>()))
                found << reminder->title + (reminder->isCompleted ? " done" : " open");
            found.sort();
            EXPECT_EQ(found, QStringList({"Renew passport " + c.passport, "Water plants open"}));
            // In one file, the count of older copies; apart, the line goes on the file with the
            // older copy and names the file with the newer.
            const QString line = !c.apart ? "EventStore: " + a + ": 1 older copy of a to-do left out"
                : newest == 0            ? "EventStore: " + b + ": older copy of 1 to-do left out, the newer one is in " + a
                                         : "EventStore: " + a + ": older copy of 1 to-do left out, the newer one is in " + b;
            EXPECT_EQ(testenv::logLines(), QStringList{line});
        }
    }
}

// A calendar folder may hold one event in two files, as a sync that renamed
// it leaves behind. The newer copy shows, whichever file holds it; the other
// file keeps its other events; one line names both files; and the choice
// follows the files as they change. Another calendar's copy is an event of
// its own.
TEST_F(VdirEventStoreTest, AnEventInTwoFilesOfACalendarShowsItsNewerCopy)
{
    // Both copies repeat weekly; the newer one, SEQUENCE 2, also drops 15 January.
    const QByteArray older = review("SEQUENCE:1\r\nRRULE:FREQ=WEEKLY\r\n");
    const QByteArray newer = review("SEQUENCE:2\r\nRRULE:FREQ=WEEKLY\r\nEXDATE;TZID=Europe/Berlin:20240115T100000\r\n");
    const QByteArray lunch =
        vevent("UID:lunch\r\nSUMMARY:Lunch\r\nDTSTART;TZID=Europe/Berlin:20240115T120000\r\nDURATION:PT1H\r\n");
    const QString lunchLine = QStringLiteral("Lunch 2024-01-15 12:00:00/2024-01-15 13:00:00");
    for (const bool newerInA : {false, true}) {
        SCOPED_TRACE(newerInA ? "the newer copy in a.ics" : "the newer copy in b.ics");
        startOver();
        const QString oldName = newerInA ? QStringLiteral("cal/b.ics") : QStringLiteral("cal/a.ics");
        const QString newName = newerInA ? QStringLiteral("cal/a.ics") : QStringLiteral("cal/b.ics");
        const QString oldPath = root + QLatin1Char('/') + oldName;
        const QString newPath = root + QLatin1Char('/') + newName;
        // The older copy's file also holds Lunch, which must stay whichever Review copy wins.
        write(oldName, calendar(older + lunch));
        write(newName, calendar(newer));
        // The same older copy in another calendar counts as an event of its own.
        write(QStringLiteral("other/c.ics"), calendar(older));

        // 8 January shows cal's chosen copy and other's.
        EXPECT_EQ(day(2024, 1, 8), QStringList({reviewOn(8), reviewOn(8)})) << "once in each calendar";
        // 15 January: cal's newer copy excludes it, so only other's Review shows, with Lunch from
        // the file whose Review lost.
        EXPECT_EQ(day(2024, 1, 15), QStringList({reviewOn(15), lunchLine}));
        EXPECT_EQ(testenv::logLines(),
            QStringList{"EventStore: " + oldPath + ": older copy of 1 event left out, the newer one is in " + newPath});
        testenv::clearLog();
        EXPECT_EQ(day(2024, 1, 15), QStringList({reviewOn(15), lunchLine}));
        EXPECT_TRUE(testenv::logLines().isEmpty()) << "said once";

        // Rewritten as older than the other file's copy, which shows from then on.
        write(newName, calendar(review("SEQUENCE:0\r\nRRULE:FREQ=WEEKLY\r\nEXDATE;TZID=Europe/Berlin:20240122T100000\r\n")));
        // SEQUENCE 0 now loses to the other file's SEQUENCE 1, which excludes nothing, so 15 and
        // 22 January each show both calendars' Review.
        EXPECT_EQ(day(2024, 1, 15), QStringList({reviewOn(15), reviewOn(15), lunchLine}));
        EXPECT_EQ(day(2024, 1, 22), QStringList({reviewOn(22), reviewOn(22)}));
        EXPECT_EQ(testenv::logLines(),
            QStringList{"EventStore: " + newPath + ": older copy of 1 event left out, the newer one is in " + oldPath});

        // Removed: the copy left shows.
        testenv::clearLog();
        // Removing the older file leaves the SEQUENCE 0 copy: 22 January, which it excludes, shows
        // only other's Review, and Lunch goes with its file.
        QFile::remove(oldPath);
        EXPECT_EQ(day(2024, 1, 15), QStringList({reviewOn(15), reviewOn(15)}));
        EXPECT_EQ(day(2024, 1, 22), QStringList({reviewOn(22)}));
        EXPECT_TRUE(testenv::logLines().isEmpty());
    }
}

TEST_F(VdirEventStoreTest, BadFilesAreSkippedWithOneLineEachAndTheRestIsKept)
{
    const QByteArray good = calendar(vevent("UID:g\r\nSUMMARY:Good\r\nDTSTART:20240601T100000Z\r\n"));
    write(QStringLiteral("cal/good.ics"), good);
    // Text with control bytes and no BEGIN line.
    write(QStringLiteral("cal/garbage.ics"), "this is not a calendar\r\n\x01\x02\x03");
    // Cut short with no END lines and an incomplete DTSTART.
    write(QStringLiteral("cal/truncated.ics"), "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nDTSTART:2024");
    write(QStringLiteral("cal/journal.ics"), calendar("BEGIN:VJOURNAL\r\nUID:j\r\nSUMMARY:Diary\r\nEND:VJOURNAL\r\n"));
    write(QStringLiteral("cal/nostart.ics"), calendar(vevent("UID:n\r\nSUMMARY:No start\r\n")));
    write(QStringLiteral("cal/mixed.ics"),
        calendar(vevent("UID:m1\r\nSUMMARY:Kept\r\nDTSTART:20240601T110000Z\r\n") + vevent("UID:m2\r\nSUMMARY:Lost\r\n")));
    // A TZID shaped like a path must count as an unknown zone name like any other, as the expected
    // line shows, and be read as local time.
    write(QStringLiteral("cal/zone.ics"),
        calendar(vevent("UID:z\r\nSUMMARY:Unknown zone\r\nDTSTART;TZID=Mars/Olympus_Mons:20240601T150000\r\n")
            + vevent("UID:z2\r\nSUMMARY:Path zone\r\nDTSTART;TZID=../../../../dev/zero:20240601T160000\r\n")));
    // These bytes are Latin-1, not valid UTF-8, and are expected to come back as "Café" and "crème
    // brûlé".
    write(QStringLiteral("cal/latin1.ics"),
        calendar(vevent("UID:l\r\nSUMMARY:Caf\xe9\r\nDTSTART:20240601T120000Z\r\nDESCRIPTION:cr\xe8me br\xfbl\xe9\r\n")));
    // A 10 MB description stays under maxFileSize and must come through whole.
    write(QStringLiteral("cal/big.ics"),
        calendar(vevent("UID:b\r\nSUMMARY:Big\r\nDTSTART:20240601T130000Z\r\nDESCRIPTION:" + QByteArray(10 * 1000 * 1000, 'x')
            + "\r\n")));
    // One byte over maxFileSize: skipped without being parsed.
    write(QStringLiteral("cal/huge.ics"), QByteArray(platform::VdirEventStore::maxFileSize + 1, 'x'));
    write(QStringLiteral("cal/notes.txt"), "ignored");
    ::symlink("loop.ics", QFile::encodeName(root + "/cal/loop.ics").constData());
    ::symlink("nowhere.ics", QFile::encodeName(root + "/cal/dangling.ics").constData());
    ::mkfifo(QFile::encodeName(root + "/cal/pipe.ics").constData(), 0600);
    // A folder named like an item file is not a regular file.
    QDir().mkpath(root + "/cal/folder.ics");
    ::symlink("loopdir", QFile::encodeName(root + "/loopdir").constData());
    ::symlink(".", QFile::encodeName(root + "/self").constData());
    ::symlink("cal", QFile::encodeName(root + "/zalias").constData());

    const QStringList events = day(2024, 6, 1);
    // Unknown zone and Path zone show at their written hours, 15:00 and 16:00, read as local time.
    EXPECT_EQ(events, QStringList({
        "Good 2024-06-01 12:00:00/2024-06-01 12:00:00",
        "Kept 2024-06-01 13:00:00/2024-06-01 13:00:00",
        "Café 2024-06-01 14:00:00/2024-06-01 14:00:00",
        "Big 2024-06-01 15:00:00/2024-06-01 15:00:00",
        "Unknown zone 2024-06-01 15:00:00/2024-06-01 15:00:00",
        "Path zone 2024-06-01 16:00:00/2024-06-01 16:00:00",
    }));
    const QString cal = root + "/cal/";
    for (const QString& line : {
             "EventStore: Skipped " + cal + "garbage.ics: not an iCalendar file",
             "EventStore: Skipped " + cal
                 + "truncated.ics: no event with a start; a VEVENT has no END line, read up to the end of the file",
             "EventStore: Skipped " + cal + "journal.ics: no event or to-do",
             "EventStore: Skipped " + cal + "nostart.ics: no event with a start",
             "EventStore: Skipped " + cal + "huge.ics: larger than 16 MB",
             "EventStore: Skipped " + cal + "loop.ics: Too many levels of symbolic links",
             "EventStore: Skipped " + cal + "dangling.ics: No such file or directory",
             "EventStore: Skipped " + cal + "pipe.ics: not a regular file",
             "EventStore: Skipped " + cal + "folder.ics: not a regular file",
             "EventStore: Skipped " + root + "/loopdir: Too many levels of symbolic links",
             "EventStore: Skipped " + root + "/self: the same folder as another calendar",
             "EventStore: Skipped " + root + "/zalias: the same folder as another calendar",
             "EventStore: " + cal + "mixed.ics: 1 event(s) without a start left out",
             "EventStore: " + cal + "zone.ics: unknown time zone \"Mars/Olympus_Mons\", read as local time",
             "EventStore: " + cal + "zone.ics: unknown time zone \"../../../../dev/zero\", read as local time",
         })
        EXPECT_TRUE(testenv::logged(line)) << line.toStdString();
    // Twelve Skipped lines: one each for the files and folders left out whole, none for mixed.ics
    // or zone.ics, which were still read.
    EXPECT_EQ(skippedLines(), 12);

    // Read once: a second query reads and logs nothing again.
    testenv::clearLog();
    EXPECT_EQ(day(2024, 6, 1), events);
    EXPECT_TRUE(testenv::logLines().isEmpty()) << testenv::logLines().join('\n').toStdString();

    const auto found = eventsOn(QDate(2024, 6, 1));
    for (const auto& e : found) {
        if (e->title == QString::fromUtf8("Café")) {
            EXPECT_EQ(e->notes, QString::fromUtf8("crème brûlé"));
        } else if (e->title == "Big") {
            // The 10 MB description comes back at full length.
            EXPECT_EQ(e->notes->size(), 10 * 1000 * 1000);
        }
    }

    // A calendar folder that cannot be read costs only itself: the other events stay and one
    // Skipped line names it.
    if (geteuid() != 0) {
        write(QStringLiteral("locked/a.ics"), good);
        ::chmod(QFile::encodeName(root + "/locked").constData(), 0);
        EXPECT_EQ(day(2024, 6, 1), events);
        EXPECT_TRUE(testenv::logged("EventStore: Skipped " + root + "/locked: Permission denied"));
        ::chmod(QFile::encodeName(root + "/locked").constData(), 0700);
    }
}

// An event of 1 June 2024 at `hour` UTC, or a to-do due on 5 June, closed by `end`.
QByteArray juneEvent(const QByteArray& title, int hour, const QByteArray& end = "END:VEVENT\r\n")
{
    // `end` closes the component; callers pass a misspelt END, another END, or an empty string to
    // leave it open.
    return "BEGIN:VEVENT\r\nUID:" + title + "\r\nSUMMARY:" + title + "\r\nDTSTART:20240601T"
        + QByteArray::number(hour).rightJustified(2, '0') + "0000Z\r\n" + end;
}

QByteArray juneTodo(const QByteArray& title, const QByteArray& end = "END:VTODO\r\n")
{
    // Due as a date only, so the to-do never shows in the 1 June day view.
    return "BEGIN:VTODO\r\nUID:" + title + "\r\nSUMMARY:" + title + "\r\nDUE;VALUE=DATE:20240605\r\n" + end;
}

// How day() shows an event of 1 June at that local hour.
QString juneLine(const QString& title, int hour)
{
    // The caller passes the local hour, two more than the UTC hour in June: juneEvent at 10 shows
    // as juneLine at 12.
    const QString time = QStringLiteral("2024-06-01 %1:00:00").arg(hour, 2, 10, QLatin1Char('0'));
    return title + QLatin1Char(' ') + time + QLatin1Char('/') + time;
}

// `events` and `reminders` are what must survive the damage; `lines` are the file's log lines
// after its path; `skipped` marks a file refused whole.
struct DamageCase {
    const char* name;
    QByteArray file;
    QStringList events;    // day(2024, 6, 1)
    QStringList reminders; // their titles, in order
    QStringList lines;     // the file's log lines, after its path
    bool skipped = false;
};

TEST_F(VdirEventStoreTest, ADamagedComponentCostsAtMostItself)
{
    // The alarm lacks END:VALARM, so each case supplies its own end or none.
    const QByteArray alarm = "BEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER:-PT15M\r\nDESCRIPTION:Soon\r\n";
    // A zone the system does not know, so only the file's rules place its events.
    const QByteArray zone = newYorkRules("Custom/Eastern");
    // 10:00 in Custom/Eastern, UTC-4 in June, is 14:00Z and 16:00 in Berlin; read as local time it
    // shows at 10:00, as in the last zone case.
    const QByteArray inZone =
        "BEGIN:VEVENT\r\nUID:z\r\nSUMMARY:Zoned\r\nDTSTART;TZID=Custom/Eastern:20240601T100000\r\nEND:VEVENT\r\n";
    const QString nextComponent = QStringLiteral(", read up to the next component");
    const QByteArray misspelt = "END:VTOOD\r\n";
    // A misspelt END costs no component: the misspelt to-dos still appear among the reminders, and
    // the events around them stay.
    const DamageCase cases[] = {
        {"to-do misspelt first", calendar(juneTodo("A", misspelt) + juneEvent("E1", 10) + juneEvent("E2", 11)),
            {juneLine("E1", 12), juneLine("E2", 13)}, {"A"}, {"a VTODO ends with \"END:VTOOD\"" + nextComponent}},
        {"to-do misspelt between",
            calendar(juneEvent("E1", 10) + juneTodo("A", misspelt) + juneTodo("B") + juneEvent("E2", 11)),
            {juneLine("E1", 12), juneLine("E2", 13)}, {"A", "B"}, {"a VTODO ends with \"END:VTOOD\"" + nextComponent}},
        {"to-do misspelt last", calendar(juneEvent("E1", 10) + juneTodo("B") + juneTodo("A", "End:vtood\r\n")),
            {juneLine("E1", 12)}, {"A", "B"}, {"a VTODO ends with \"End:vtood\", read up to the end of the calendar"}},
        {"every to-do misspelt",
            calendar(juneEvent("E1", 10) + juneTodo("A", misspelt) + juneEvent("E2", 11) + juneTodo("B", misspelt)
                + juneEvent("E3", 12) + juneTodo("C", misspelt)),
            {juneLine("E1", 12), juneLine("E2", 13), juneLine("E3", 14)}, {"A", "B", "C"},
            {"a VTODO ends with \"END:VTOOD\"" + nextComponent, "a VTODO ends with \"END:VTOOD\"" + nextComponent,
                "a VTODO ends with \"END:VTOOD\", read up to the end of the calendar"}},
        {"event without END",
            calendar(juneEvent("E1", 10) + juneEvent("E2", 11, "") + juneTodo("B") + juneEvent("E3", 12)),
            {juneLine("E1", 12), juneLine("E2", 13), juneLine("E3", 14)}, {"B"},
            {"a VEVENT has no END line" + nextComponent}},
        {"event ends as a to-do", calendar(juneEvent("E1", 10, "END:VTODO\r\n") + juneEvent("E2", 11)),
            {juneLine("E1", 12), juneLine("E2", 13)}, {}, {"a VEVENT ends with \"END:VTODO\"" + nextComponent}},
        {"file cut short",
            "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n" + juneEvent("E1", 10) + "BEGIN:VTODO\r\nSUMMARY:A\r\nDUE:20240605",
            {juneLine("E1", 12)}, {"A"}, {"a VTODO has no END line, read up to the end of the file"}},
        {"bare components", juneEvent("E1", 10, "END:VEVNT\r\n") + juneTodo("A"), {juneLine("E1", 12)}, {"A"},
            {"a VEVENT ends with \"END:VEVNT\"" + nextComponent}},
        {"next calendar", "BEGIN:VCALENDAR\r\n" + juneEvent("E1", 10, "") + calendar(juneEvent("E2", 11)),
            {juneLine("E1", 12), juneLine("E2", 13)}, {}, {"a VEVENT has no END line, read up to the next calendar"}},
        {"alarm without END", calendar(juneEvent("E1", 10, alarm + "END:VEVENT\r\n") + juneEvent("E2", 11)),
            {juneLine("E1", 12), juneLine("E2", 13)}, {},
            {"a VALARM in a VEVENT has no END line, read up to the END of the VEVENT"}},
        {"alarm misspelt",
            calendar("BEGIN:VEVENT\r\nUID:E1\r\nDTSTART:20240601T100000Z\r\n" + alarm
                + "END:VALRM\r\nSUMMARY:Title after the alarm\r\nEND:VEVENT\r\n" + juneEvent("E2", 11)),
            {juneLine("Title after the alarm", 12), juneLine("E2", 13)}, {},
            {"a VALARM in a VEVENT ends with \"END:VALRM\", read as its END"}},
        {"alarm cut by the next alarm", calendar(juneEvent("E1", 10, alarm + alarm + "END:VALARM\r\nEND:VEVENT\r\n")),
            {juneLine("E1", 12)}, {}, {"a VALARM in a VEVENT has no END line, read up to the next VALARM"}},
        {"stray END", calendar(juneEvent("E1", 10, "END:VALARM\r\nEND:VEVENT\r\n") + juneEvent("E2", 11)),
            {juneLine("E1", 12), juneLine("E2", 13)}, {}, {"a VEVENT holds a stray \"END:VALARM\" line, ignored"}},
        {"zone misspelt", calendar(zone.chopped(2) + "Z\r\n" + inZone), {juneLine("Zoned", 16)}, {},
            {"a VTIMEZONE ends with \"END:VTIMEZONEZ\"" + nextComponent}},
        {"zone without END", calendar(zone.chopped(15) + inZone), {juneLine("Zoned", 16)}, {},
            {"a VTIMEZONE has no END line" + nextComponent}},
        {"clock change without END", calendar(QByteArray(zone).replace("END:DAYLIGHT\r\n", "") + inZone),
            {juneLine("Zoned", 16)}, {}, {"a DAYLIGHT in a VTIMEZONE has no END line, read up to the next STANDARD"}},
        // Cut short, the zone names no clock change: its events are read as local time.
        {"zone that makes no sense",
            calendar("BEGIN:VTIMEZONE\r\nTZID:Custom/Eastern\r\nBEGIN:STANDARD\r\nTZOFFSETTO:-0500\r\n" + inZone),
            {juneLine("Zoned", 10)}, {},
            {"a VTIMEZONE has no END line" + nextComponent,
                "time zone \"Custom/Eastern\" has rules that cannot be used, read as local time"}},
        {"nothing left that makes sense", calendar("BEGIN:VEVENT\r\nSUMMARY:No start\r\nEND:VTODO\r\n"), {}, {},
            {"no event with a start; a VEVENT ends with \"END:VTODO\", read up to the end of the calendar"}, true},
    };
    auto text = [](const QStringList& lines) { return lines.join(QLatin1Char('\n')).toStdString(); };
    for (const DamageCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new folder, store and log.
        root = testenv::makeTempDir(QStringLiteral("calendars"));
        store = std::make_shared<platform::VdirEventStore>(root);
        testenv::clearLog();
        write(QStringLiteral("cal/item.ics"), c.file);
        EXPECT_EQ(text(day(2024, 6, 1)), text(c.events));
        QStringList titles;
        for (const auto& r : reminders().value_or(QList<platform::ReminderRef>()))
            titles << r->title;
        titles.sort();
        EXPECT_EQ(text(titles), text(c.reminders));
        const QString path = root + QStringLiteral("/cal/item.ics");
        QStringList expected;
        for (const QString& line : c.lines)
            expected << (c.skipped ? "EventStore: Skipped " : "EventStore: ") + path + ": " + line;
        QStringList lines;
        // Only lines naming this file are compared, so lines about other files cannot fail a case.
        for (const QString& line : testenv::logLines())
            if (line.contains(path))
                lines << line;
        EXPECT_EQ(text(lines), text(expected));
    }
}

TEST_F(VdirEventStoreTest, ChangesOnDiskReachTheNextQuery)
{
    write(QStringLiteral("cal/a.ics"), calendar(vevent("UID:a\r\nSUMMARY:First\r\nDTSTART:20240601T100000Z\r\n")));
    EXPECT_EQ(day(2024, 6, 1), QStringList({"First 2024-06-01 12:00:00/2024-06-01 12:00:00"}));
    // The new title must show on the very next query, and the broken b.ics alongside it must add
    // nothing.
    write(QStringLiteral("cal/a.ics"),
        calendar(vevent("UID:a\r\nSUMMARY:Renamed and longer\r\nDTSTART:20240601T100000Z\r\n")));
    write(QStringLiteral("cal/b.ics"), "broken");
    EXPECT_EQ(day(2024, 6, 1), QStringList({"Renamed and longer 2024-06-01 12:00:00/2024-06-01 12:00:00"}));
    QFile::remove(root + "/cal/a.ics");
    // With a.ics gone and b.ics mended, only b's event shows.
    write(QStringLiteral("cal/b.ics"), calendar(vevent("UID:b\r\nSUMMARY:Mended\r\nDTSTART:20240601T100000Z\r\n")));
    EXPECT_EQ(day(2024, 6, 1), QStringList({"Mended 2024-06-01 12:00:00/2024-06-01 12:00:00"}));
    // Times without a zone follow the local zone when it changes.
    write(QStringLiteral("cal/b.ics"), calendar(vevent("UID:b\r\nSUMMARY:Floating\r\nDTSTART:20240601T100000\r\n")));
    EXPECT_EQ(day(2024, 6, 1), QStringList({"Floating 2024-06-01 10:00:00/2024-06-01 10:00:00"}));
    LocalZone tokyo("Asia/Tokyo");
    // With the desktop now in Tokyo, the floating 10:00 still shows as 10:00, so it is placed
    // again in the new local zone rather than keeping its first instant.
    EXPECT_EQ(day(2024, 6, 1), QStringList({"Floating 2024-06-01 10:00:00/2024-06-01 10:00:00"}));
}

// Instants written out by hand, in UTC: each listed time ("HH:mm" or
// "HH:mm:ss") of each of `days` days from `first`, or each listed instant.
QList<QDateTime> onDays(const char* first, int days, std::initializer_list<const char*> times)
{
    // Every day gets every time, in UTC; a time longer than five characters is parsed with
    // seconds.
    QList<QDateTime> out;
    const QDate day = QDate::fromString(QLatin1String(first), Qt::ISODate);
    for (int i = 0; i < days; ++i) {
        for (const char* time : times) {
            const QString text = QLatin1String(time);
            out << QDateTime(day.addDays(i), QTime::fromString(text, text.size() > 5 ? "HH:mm:ss" : "HH:mm"), Qt::UTC);
        }
    }
    return out;
}

// Each entry in ISO form with its Z.
QList<QDateTime> instants(std::initializer_list<const char*> utc)
{
    QList<QDateTime> out;
    for (const char* at : utc)
        out << QDateTime::fromString(QLatin1String(at), Qt::ISODate);
    return out;
}

// One rule, the zone its times are written in, the zone of its fourteen day views, and every
// instance written out by hand.
struct RepeatCase {
    const char* name;
    const char* city; // where its times are written, or "UTC"
    QByteArray start; // DTSTART's wall clock
    QByteArray rule;
    const char* display;  // the zone of its day views
    const char* firstDay; // the first of fourteen day views
    QList<QDateTime> expected;
    // For a rule without end: the span within which `expected` is all.
    const char* from = nullptr;
    const char* until = nullptr;
};

// Every 20 minutes from 9:00 to 16:40 in New York's summer.
const std::initializer_list<const char*> everyTwentyMinutes = {"13:00", "13:20", "13:40", "14:00", "14:20", "14:40",
    "15:00", "15:20", "15:40", "16:00", "16:20", "16:40", "17:00", "17:20", "17:40", "18:00", "18:20", "18:40", "19:00",
    "19:20", "19:40", "20:00", "20:20", "20:40"};

const QList<RepeatCase>& repeatCases()
{
    // Built once and shared by reference. In the first case, 17:00Z is 13:00 EDT, so UNTIL keeps
    // 09:00 and 12:00 local (13:00Z and 16:00Z); the second case's UTC until of 21:00Z adds 15:00
    // local, 19:00Z. Built lazily, so the list exists once the first test calls it.
    static const QList<RepeatCase> cases = {
        // The standard's own examples of rules within a day (RFC 5545, 3.8.5.3).
        {"every 3 hours from 9:00 to 17:00, UNTIL as the standard writes it (17:00Z is 13:00 in New York)",
            "America/New_York", "19970902T090000", "FREQ=HOURLY;INTERVAL=3;UNTIL=19970902T170000Z", "America/New_York",
            "1997-09-01", instants({"1997-09-02T13:00:00Z", "1997-09-02T16:00:00Z"})},
        {"every 3 hours from 9:00 to 17:00", "America/New_York", "19970902T090000",
            "FREQ=HOURLY;INTERVAL=3;UNTIL=19970902T210000Z", "America/New_York", "1997-09-01",
            instants({"1997-09-02T13:00:00Z", "1997-09-02T16:00:00Z", "1997-09-02T19:00:00Z"})},
        {"every 15 minutes for 6 occurrences", "America/New_York", "19970902T090000", "FREQ=MINUTELY;INTERVAL=15;COUNT=6",
            "America/New_York", "1997-09-01", onDays("1997-09-02", 1, {"13:00", "13:15", "13:30", "13:45", "14:00", "14:15"})},
        {"every hour and a half for 4 occurrences", "America/New_York", "19970902T090000", "FREQ=MINUTELY;INTERVAL=90;COUNT=4",
            "America/New_York", "1997-09-01", onDays("1997-09-02", 1, {"13:00", "14:30", "16:00", "17:30"})},
        {"every 20 minutes from 9:00 to 16:40, daily", "America/New_York", "19970902T090000",
            "FREQ=DAILY;BYHOUR=9,10,11,12,13,14,15,16;BYMINUTE=0,20,40", "Pacific/Honolulu", "1997-09-01",
            onDays("1997-09-02", 13, everyTwentyMinutes), nullptr, "1997-09-15T10:00:00Z"},
        {"every 20 minutes from 9:00 to 16:40, minutely (the Honolulu day view of 3 September lost 13:00Z and 13:20Z)",
            "America/New_York", "19970902T090000", "FREQ=MINUTELY;INTERVAL=20;BYHOUR=9,10,11,12,13,14,15,16",
            "Pacific/Honolulu", "1997-09-01", onDays("1997-09-02", 13, everyTwentyMinutes), nullptr, "1997-09-15T10:00:00Z"},
        {"every 20 minutes from 9:00 to 16:40, hourly", "America/New_York", "19970902T090000",
            "FREQ=HOURLY;BYHOUR=9,10,11,12,13,14,15,16;BYMINUTE=0,20,40", "Pacific/Honolulu", "1997-09-01",
            onDays("1997-09-02", 13, everyTwentyMinutes), nullptr, "1997-09-15T10:00:00Z"},
        // Reported: New York day views lost 06:00Z every day.
        {"every 2 hours at 8, 10 and 12 in Berlin", "Europe/Berlin", "20240902T080000",
            "FREQ=HOURLY;INTERVAL=2;BYHOUR=8,10,12", "America/New_York", "2024-09-03",
            onDays("2024-09-02", 15, {"06:00", "08:00", "10:00"}), nullptr, "2024-09-17T04:00:00Z"},
        // Reported: a window opened shortly before 31 October 22:12:34Z lost it.
        {"Thursdays at 22 and 23, 4 times", "UTC", "20241024T221234", "FREQ=HOURLY;BYDAY=TH;BYHOUR=22,23;COUNT=4", "UTC",
            "2024-10-23",
            instants({"2024-10-24T22:12:34Z", "2024-10-24T23:12:34Z", "2024-10-31T22:12:34Z", "2024-10-31T23:12:34Z"})},
        // Reported: lists out of order ended the series on its first day, or
        // after 2 of 6 occurrences, or after the start.
        {"daily at 14 and 9", "Europe/Berlin", "20240902T090000", "FREQ=DAILY;BYHOUR=14,9", "Europe/Berlin", "2024-09-02",
            onDays("2024-09-02", 14, {"07:00", "12:00"}), nullptr, "2024-09-15T22:00:00Z"},
        {"hourly at :30 and :00, 6 times", "UTC", "20240902T090000", "FREQ=HOURLY;BYMINUTE=30,0;COUNT=6", "UTC", "2024-09-01",
            onDays("2024-09-02", 1, {"09:00", "09:30", "10:00", "10:30", "11:00", "11:30"})},
        {"every second :05 and :04, 5 times", "UTC", "20240902T090004", "FREQ=SECONDLY;BYSECOND=5,4;COUNT=5", "UTC",
            "2024-09-01", onDays("2024-09-02", 1, {"09:00:04", "09:00:05", "09:01:04", "09:01:05", "09:02:04"})},
        // Within a day across clock changes, lists out of order and repeated.
        {"every 2 hours at 12, 8, 10 and 8 in Berlin, across its autumn change", "Europe/Berlin", "20241020T080000",
            "FREQ=HOURLY;INTERVAL=2;BYHOUR=12,8,10,8", "America/New_York", "2024-10-20",
            onDays("2024-10-20", 7, {"06:00", "08:00", "10:00"}) + onDays("2024-10-27", 7, {"07:00", "09:00", "11:00"}),
            nullptr, "2024-11-03T04:00:00Z"},
        // 01:00 on 3 November is the first of the two; 02:00 comes once.
        {"weekends at 3, 1 and 2 in New York, across its autumn change", "America/New_York", "20241026T010000",
            "FREQ=HOURLY;BYDAY=SU,SA,SU;BYHOUR=3,1,2", "Europe/Berlin", "2024-10-26",
            onDays("2024-10-26", 2, {"05:00", "06:00", "07:00"}) + onDays("2024-11-02", 1, {"05:00", "06:00", "07:00"})
                + onDays("2024-11-03", 1, {"05:00", "07:00", "08:00"}),
            nullptr, "2024-11-08T23:00:00Z"},
        // 02:00 and 02:30 on 10 March are skipped and read as 03:00 and 03:30, the same instants as those.
        {"every 30 minutes from 1:00 to 3:30 in New York, across its spring change, until a UTC time", "America/New_York",
            "20240309T013000", "FREQ=MINUTELY;INTERVAL=30;BYHOUR=1,2,3;UNTIL=20240311T080000Z", "Europe/Berlin", "2024-03-09",
            onDays("2024-03-09", 1, {"06:30", "07:00", "07:30", "08:00", "08:30"})
                + onDays("2024-03-10", 1, {"06:00", "06:30", "07:00", "07:30"})
                + onDays("2024-03-11", 1, {"05:00", "05:30", "06:00", "06:30", "07:00", "07:30"})},
        {"every 45 minutes at 10 and 9 on Fridays and Sundays in Berlin, across its spring change", "Europe/Berlin",
            "20240329T090000", "FREQ=MINUTELY;INTERVAL=45;BYDAY=FR,SU;BYHOUR=10,9", "Asia/Tokyo", "2024-03-29",
            onDays("2024-03-29", 1, {"08:00", "08:45", "09:30"}) + onDays("2024-03-31", 1, {"07:00", "07:45", "08:30"})
                + onDays("2024-04-05", 1, {"07:00", "07:45", "08:30"}) + onDays("2024-04-07", 1, {"07:00", "07:45", "08:30"}),
            nullptr, "2024-04-11T15:00:00Z"},
        // Each list out of order with a value twice.
        {"every 10 minutes at :30 and :00 seconds, 6 times", "UTC", "20240902T120000",
            "FREQ=MINUTELY;INTERVAL=10;BYSECOND=30,0,30;COUNT=6", "UTC", "2024-09-01",
            onDays("2024-09-02", 1, {"12:00:00", "12:00:30", "12:10:00", "12:10:30", "12:20:00", "12:20:30"})},
        {"every 5 hours at :45 and :15", "UTC", "20240902T081500", "FREQ=HOURLY;INTERVAL=5;BYMINUTE=45,15,45;UNTIL=20240903T235959Z",
            "UTC", "2024-09-01",
            onDays("2024-09-02", 1, {"08:15", "08:45", "13:15", "13:45", "18:15", "18:45", "23:15", "23:45"})
                + onDays("2024-09-03", 1, {"04:15", "04:45", "09:15", "09:45", "14:15", "14:45", "19:15", "19:45"})},
        {"hourly at 14 and 9, from 14:00", "UTC", "20240902T140000", "FREQ=HOURLY;BYHOUR=14,9,14;UNTIL=20240906T235959Z", "UTC",
            "2024-09-01", instants({"2024-09-02T14:00:00Z"}) + onDays("2024-09-03", 4, {"09:00", "14:00"})},
        {"every 3 days at 18:30 and 6:30 in Berlin, across its autumn change", "Europe/Berlin", "20241021T063000",
            "FREQ=DAILY;INTERVAL=3;BYHOUR=18,6,18;BYMINUTE=30", "Europe/Berlin", "2024-10-21",
            onDays("2024-10-21", 1, {"04:30", "16:30"}) + onDays("2024-10-24", 1, {"04:30", "16:30"})
                + onDays("2024-10-27", 1, {"05:30", "17:30"}) + onDays("2024-10-30", 1, {"05:30", "17:30"})
                + onDays("2024-11-02", 1, {"05:30", "17:30"}),
            nullptr, "2024-11-03T23:00:00Z"},
        {"weekly on Friday, Monday, Friday and Wednesday, 7 times", "America/New_York", "20241028T170000",
            "FREQ=WEEKLY;BYDAY=FR,MO,FR,WE;COUNT=7", "Europe/Berlin", "2024-10-28",
            instants({"2024-10-28T21:00:00Z", "2024-10-30T21:00:00Z", "2024-11-01T21:00:00Z", "2024-11-04T22:00:00Z",
                "2024-11-06T22:00:00Z", "2024-11-08T22:00:00Z", "2024-11-11T22:00:00Z"})},
        {"monthly on the 20th, 5th, 20th and last, 7 times", "UTC", "20240105T100000",
            "FREQ=MONTHLY;BYMONTHDAY=20,5,20,-1;COUNT=7", "UTC", "2024-01-04",
            instants({"2024-01-05T10:00:00Z", "2024-01-20T10:00:00Z", "2024-01-31T10:00:00Z", "2024-02-05T10:00:00Z",
                "2024-02-20T10:00:00Z", "2024-02-29T10:00:00Z", "2024-03-05T10:00:00Z"})},
        {"yearly on 1 November, February and November, 5 times", "UTC", "20240201T100000",
            "FREQ=YEARLY;BYMONTH=11,2,11;BYMONTHDAY=1;COUNT=5", "UTC", "2024-01-31",
            instants({"2024-02-01T10:00:00Z", "2024-11-01T10:00:00Z", "2025-02-01T10:00:00Z", "2025-11-01T10:00:00Z",
                "2026-02-01T10:00:00Z"})},
        {"yearly on days 100, 1, last and 100, 6 times", "UTC", "20240101T100000", "FREQ=YEARLY;BYYEARDAY=100,1,-1,100;COUNT=6",
            "UTC", "2023-12-31",
            instants({"2024-01-01T10:00:00Z", "2024-04-09T10:00:00Z", "2024-12-31T10:00:00Z", "2025-01-01T10:00:00Z",
                "2025-04-10T10:00:00Z", "2025-12-31T10:00:00Z"})},
        // Week 1 of 2025 begins on 30 December 2024.
        {"yearly on Monday of weeks 20, 1 and 20, 4 times", "UTC", "20240101T100000",
            "FREQ=YEARLY;BYWEEKNO=20,1,20;BYDAY=MO;COUNT=4", "UTC", "2023-12-31",
            instants({"2024-01-01T10:00:00Z", "2024-05-13T10:00:00Z", "2024-12-30T10:00:00Z", "2025-05-12T10:00:00Z"})},
        {"monthly on the last, first and last weekday, 6 times", "UTC", "20240902T090000",
            "FREQ=MONTHLY;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=-1,1,-1;COUNT=6", "UTC", "2024-09-01",
            instants({"2024-09-02T09:00:00Z", "2024-09-30T09:00:00Z", "2024-10-01T09:00:00Z", "2024-10-31T09:00:00Z",
                "2024-11-01T09:00:00Z", "2024-11-29T09:00:00Z"})},
        // Begun years before the days shown.
        {"every 5 minutes of 9:00 on Mondays since 2019", "UTC", "20190107T090000", "FREQ=MINUTELY;INTERVAL=5;BYDAY=MO;BYHOUR=9",
            "UTC", "2024-09-02",
            onDays("2024-09-02", 1, {"09:00", "09:05", "09:10", "09:15", "09:20", "09:25", "09:30", "09:35", "09:40", "09:45", "09:50", "09:55"})
                + onDays("2024-09-09", 1, {"09:00", "09:05", "09:10", "09:15", "09:20", "09:25", "09:30", "09:35", "09:40", "09:45", "09:50", "09:55"}),
            "2024-09-01T00:00:00Z", "2024-09-16T00:00:00Z"},
        {"hourly at 17 and 9, :30 and :00, on Thursdays and Mondays since 2019 in Berlin, across its autumn change",
            "Europe/Berlin", "20190107T090000", "FREQ=HOURLY;BYDAY=TH,MO;BYHOUR=17,9;BYMINUTE=30,0", "Europe/Berlin",
            "2024-10-21",
            onDays("2024-10-21", 1, {"07:00", "07:30", "15:00", "15:30"}) + onDays("2024-10-24", 1, {"07:00", "07:30", "15:00", "15:30"})
                + onDays("2024-10-28", 1, {"08:00", "08:30", "16:00", "16:30"}) + onDays("2024-10-31", 1, {"08:00", "08:30", "16:00", "16:30"}),
            "2024-10-20T00:00:00Z", "2024-11-03T23:00:00Z"},
    };
    return cases;
}

// Each rule in each way a file may give its zone, asked for many windows: the
// day views of two weeks in another zone, windows opened from 0 s to 3 days
// before an instance or just after one, and one over the whole run. Each must
// hold exactly the instances written out by hand.
TEST_F(VdirEventStoreTest, EveryWindowHoldsExactlyTheInstancesOfTheWholeRule)
{
    int windows = 0;
    QStringList wrong;
    QStringList summary; // of each rule in each shape that went wrong
    for (const RepeatCase& c : repeatCases()) {
        const bool utc = QByteArray(c.city) == "UTC";
        struct Shape {
            const char* name;
            QByteArray tzid;
            QByteArray zoneText;
            const char* desktop;
        };
        // UTC rules are written with Z, or floating on a UTC desktop. City rules are written as
        // the database name, as the database zone under the name "Local time", or floating on a
        // desktop in the city.
        const QList<Shape> shapes = utc
            ? QList<Shape>{{"UTC", {}, {}, "Europe/Berlin"}, {"floating", {}, {}, "UTC"}}
            : QList<Shape>{{"database name", c.city, {}, "Europe/Berlin"},
                  {"own VTIMEZONE", "Local time", databaseZoneRenamed(c.city, "Local time"), "Europe/Berlin"},
                  {"floating", {}, {}, c.city}};
        for (const Shape& shape : shapes) {
            LocalZone desktop(shape.desktop);
            root = testenv::makeTempDir(QStringLiteral("rules"));
            store = std::make_shared<platform::VdirEventStore>(root);
            testenv::clearLog();
            // The Z goes only on the UTC shape; floating and named shapes take the wall clock as
            // written.
            const QByteArray start = "DTSTART" + (shape.tzid.isEmpty() ? QByteArray() : ";TZID=" + shape.tzid) + ":"
                + c.start + (utc && QByteArray(shape.name) == "UTC" ? "Z" : "");
            write(QStringLiteral("cal/rule.ics"),
                calendar(shape.zoneText + vevent("UID:r\r\nSUMMARY:Rule\r\n" + start + "\r\nRRULE:" + c.rule + "\r\n")));
            const QString where = QStringLiteral("%1 (%2)").arg(QLatin1String(c.name), QLatin1String(shape.name));

            QList<QDateTime> expected = c.expected;
            std::sort(expected.begin(), expected.end());
            const QDateTime from = c.from ? QDateTime::fromString(QLatin1String(c.from), Qt::ISODate) : QDateTime();
            const QDateTime until = c.until ? QDateTime::fromString(QLatin1String(c.until), Qt::ISODate) : QDateTime();
            QList<std::pair<QDateTime, QDateTime>> asked;
            const QTimeZone display(c.display);
            const QDate firstDay = QDate::fromString(QLatin1String(c.firstDay), Qt::ISODate);
            // Fourteen day views, from local midnight to local midnight in the display zone.
            for (int i = 0; i < 14; ++i)
                asked.append({firstDay.addDays(i).startOfDay(display), firstDay.addDays(i + 1).startOfDay(display)});
            const qsizetype n = expected.size();
            for (qsizetype i = 0; i < n; ++i) {
                // A few instances spread over the run, and its first ones.
                if (n > 16 && i > 2 && i % ((n + 15) / 16) != 0)
                    continue;
                const QDateTime at = expected[i];
                // Windows opened from 0 s to three days before an instance, each ending one second
                // after it.
                for (const qint64 before : {0, 1, 59, 3600, 43200, 86399, 86400, 172801, 259200})
                    asked.append({at.addSecs(-before), at.addSecs(1)});
                // A day-long window opened just after the instance, which must hold the next ones
                // and not it.
                asked.append({at.addSecs(1), at.addSecs(86401)});
            }
            // One window over the whole run: from `from` or a day before the first instance, to
            // `until` or a day after the last.
            asked.append({from.isValid() ? from : expected.first().addDays(-1), until.isValid() ? until : expected.last().addDays(1)});

            const qsizetype wrongBefore = wrong.size();
            int here = 0;
            for (const auto& [begin, end] : std::as_const(asked)) {
                // Windows reaching beyond from or until are skipped, since outside that span
                // `expected` is not the whole rule.
                if ((from.isValid() && begin < from) || (until.isValid() && end > until))
                    continue;
                ++here;
                if (const auto why = wrongWindow(expected, begin, end))
                    wrong << where + QStringLiteral(", ") + *why;
            }
            windows += here;
            if (wrong.size() > wrongBefore)
                summary << QStringLiteral("%1: %2 of %3 windows wrong").arg(where).arg(wrong.size() - wrongBefore).arg(here);
            // Any log line counts as wrong: these rules must be read without complaint.
            for (const QString& line : testenv::logLines())
                wrong << where + QStringLiteral(" logged: ") + line;
        }
    }
    EXPECT_TRUE(wrong.isEmpty()) << wrong.size() << " of " << windows << " windows wrong\n"
                                 << summary.join(QLatin1Char('\n')).toStdString() << "\nthe first of them:\n"
                                 << wrong.mid(0, 20).join(QLatin1Char('\n')).toStdString();
}

// A rule's BY lists as generated: in rising order, each value once.
struct GeneratedRule {
    QByteArray head; // FREQ, INTERVAL, COUNT or UNTIL, WKST
    QList<std::pair<QByteArray, QList<QByteArray>>> lists;

    QByteArray text(bool shuffled, std::mt19937& random) const
    {
        QByteArray out = head;
        // The pair is copied, so shuffling changes only this text and leaves the rule in order for
        // the next call.
        for (auto [name, values] : lists) {
            if (shuffled) {
                // One value appears twice and the list is shuffled, so the store reads lists out
                // of order with a repeat.
                values.append(values[std::uniform_int_distribution<qsizetype>(0, values.size() - 1)(random)]);
                std::shuffle(values.begin(), values.end(), random);
            }
            out += ";" + name + "=" + values.join(',');
        }
        return out;
    }
};

QDateTime instantOf(const icaltimetype& t)
{
    // Ignores the time's zone; used only for the UTC rules of this test.
    return QDateTime(QDate(t.year, t.month, t.day), QTime(t.hour, t.minute, t.second), Qt::UTC);
}

// Many generated rules in UTC, their lists written out of order with a value
// twice, each asked for day views and windows opened at, just before and
// just after its instances: each window holds what libical's iterator gives
// from DTSTART for the same rule with its lists in order, sorted, each
// instance once, cut to the window, with DTSTART itself.
TEST_F(VdirEventStoreTest, GeneratedRulesAnswerAsTheWholeRuleFromItsStart)
{
    std::mt19937 random(20240902);
    auto pick = [&](int lowest, int highest) { return std::uniform_int_distribution<int>(lowest, highest)(random); };
    const char* const weekdays[] = {"SU", "MO", "TU", "WE", "TH", "FR", "SA"};
    const char* const frequencies[] = {"SECONDLY", "MINUTELY", "HOURLY", "DAILY", "WEEKLY", "MONTHLY", "YEARLY"};
    // How far each frequency is followed, within the store's budget for one query.
    const qint64 horizons[] = {3 * 3600, 2 * 86400, 15 * 86400, 120 * 86400, 400 * 86400, 4 * 365 * 86400, 12 * 365 * 86400};
    int windows = 0;
    int rules = 0;
    QStringList wrong;
    for (int n = 0; n < 140; ++n) {
        const int f = n % 7;
        GeneratedRule rule;
        rule.head = "FREQ=" + QByteArray(frequencies[f]);
        if (pick(0, 1))
            rule.head += ";INTERVAL=" + QByteArray::number(pick(1, f < 3 ? 45 : 3));
        auto list = [&](const char* name, int lowest, int highest, int most, bool negative = false) {
            QList<int> values;
            for (int i = pick(1, most); i > 0; --i)
                values.append(pick(lowest, highest) * (negative && pick(0, 2) == 0 ? -1 : 1));
            std::sort(values.begin(), values.end());
            values.erase(std::unique(values.begin(), values.end()), values.end());
            QList<QByteArray> texts;
            for (const int value : values)
                texts.append(QByteArray::number(value));
            rule.lists.append({name, texts});
        };
        auto days = [&](bool positions) {
            QList<int> values;
            for (int i = pick(1, 3); i > 0; --i)
                values.append(pick(0, 6) + 8 * (positions && pick(0, 2) == 0 ? pick(-2, 4) : 0));
            std::sort(values.begin(), values.end());
            values.erase(std::unique(values.begin(), values.end()), values.end());
            QList<QByteArray> texts;
            for (const int value : values) {
                const int position = value >= 0 ? value / 8 : -((-value + 7) / 8);
                texts.append((position ? QByteArray::number(position) : QByteArray()) + weekdays[value - position * 8]);
            }
            rule.lists.append({"BYDAY", texts});
        };
        // Only shapes the store expands: weekdays without a position below
        // monthly frequency, week numbers only yearly and with plain weekdays.
        if (f != 0 && pick(0, 2) == 0)
            rule.head += ";WKST=SU";
        if (f >= 1 && f <= 4 && pick(0, 2) == 0)
            days(false);
        if (f == 5 && pick(0, 2) == 0)
            days(true);
        // BYWEEKNO appears only yearly, and then with plain weekdays.
        if (f == 6 && pick(0, 3) == 0) {
            list("BYWEEKNO", 1, 52, 2, true);
            days(false);
        } else if (f == 6 && pick(0, 2) == 0) {
            days(pick(0, 1));
        }
        if (f >= 3 && pick(0, 3) == 0)
            list("BYMONTH", 1, 12, 4);
        if ((f == 5 || f == 6) && pick(0, 2) == 0)
            list("BYMONTHDAY", 1, 28, 3, true);
        if (f == 6 && pick(0, 4) == 0)
            list("BYYEARDAY", 1, 200, 3, true);
        if (f >= 5 && pick(0, 4) == 0)
            list("BYSETPOS", 1, 3, 2, true);
        if (f != 0 && pick(0, 1))
            list("BYHOUR", 0, 23, f < 3 ? 4 : 2);
        if (pick(0, 2) == 0)
            list("BYMINUTE", 0, 59, 3);
        if (pick(0, 2) == 0)
            list("BYSECOND", 0, 59, 2);
        const QDateTime start(QDate(2024, pick(1, 12), pick(1, 28)), QTime(pick(0, 23), pick(0, 59), pick(0, 59)), Qt::UTC);
        qint64 horizon = horizons[f];
        QDateTime last = start.addSecs(horizon);
        // COUNT, or UNTIL at a random fraction of the horizon, which also lowers `last`.
        if (pick(0, 3) == 0)
            rule.head += ";COUNT=" + QByteArray::number(pick(1, 40));
        else if (pick(0, 2) == 0) {
            last = start.addSecs(horizon / pick(2, 8));
            rule.head += ";UNTIL=" + last.toString(QStringLiteral("yyyyMMddTHHmmssZ")).toLatin1();
        }
        const QByteArray ordered = rule.text(false, random);

        // What libical gives from DTSTART for the rule in order, up to the horizon.
        icalrecurrencetype whole = icalrecurrencetype_from_string(ordered.constData());
        const int count = whole.count;
        whole.count = 0;
        whole.until = icaltime_null_time();
        // DTSTART is given without a zone; instantOf reads each instance as UTC.
        icaltimetype dtstart = icaltime_from_string(start.toString(QStringLiteral("yyyyMMddTHHmmss")).toLatin1().constData());
        icalrecur_iterator* it = icalrecur_iterator_new(whole, dtstart);
        // A rule libical will not iterate is skipped and not counted.
        if (!it)
            continue;
        QList<QDateTime> expected;
        for (icaltimetype next = icalrecur_iterator_next(it); !icaltime_is_null_time(next); next = icalrecur_iterator_next(it)) {
            const QDateTime at = instantOf(next);
            if (at > start.addSecs(horizon))
                break;
            // A dense rule is followed for less long.
            if (expected.size() >= 20000) {
                horizon = start.secsTo(at) / 2;
                break;
            }
            expected.append(at);
        }
        icalrecur_iterator_free(it);
        std::sort(expected.begin(), expected.end());
        expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
        if (count > 0)
            expected = expected.mid(0, count);
        expected.erase(std::remove_if(expected.begin(), expected.end(), [&](const QDateTime& at) { return at > last; }),
            expected.end());
        // DTSTART is always an instance, even when the rule does not match it.
        if (!expected.contains(start))
            expected.prepend(start);

        root = testenv::makeTempDir(QStringLiteral("generated"));
        store = std::make_shared<platform::VdirEventStore>(root);
        testenv::clearLog();
        const QByteArray written = rule.text(true, random);
        write(QStringLiteral("cal/rule.ics"),
            calendar(vevent("UID:g\r\nSUMMARY:Generated\r\nDTSTART:" + start.toString(QStringLiteral("yyyyMMddTHHmmssZ")).toLatin1()
                + "\r\nRRULE:" + written + "\r\n")));
        // Below daily frequency a window spans what one query expands of one
        // event: at most 2000 instances.
        const qint64 span = f == 0 ? 1200 : f == 1 ? 43200 : 86400;
        QList<std::pair<QDateTime, QDateTime>> asked;
        for (int i = 0; i < 3; ++i) {
            // Three windows opened at random within the horizon, one span long.
            const QDateTime begin = start.addSecs(std::uniform_int_distribution<qint64>(-span, horizon - span)(random));
            asked.append({begin, begin.addSecs(span)});
        }
        for (int i = 0; i < 3; ++i) {
            const QDateTime at = expected[std::uniform_int_distribution<qsizetype>(0, expected.size() - 1)(random)];
            // At a sampled instance, windows opened one second before, at, and one second after
            // it.
            for (const qint64 before : {-1, 0, 1})
                asked.append({at.addSecs(-before), at.addSecs(span - before)});
        }
        // A rule whose first occurrence lies decades on is refused, and one
        // whose COUNT lies beyond the budget cut short, as said.
        store->eventsMatching(platform::EventStore::predicateForEvents(start, start.addSecs(1), store->calendars(EntityType::event)));
        const QString file = "EventStore: " + root + "/cal/rule.ics: repeat rule of \"Generated\" ";
        if (testenv::logged(file + "cannot be expanded, only its first occurrence is kept")
            || !testenv::logLines().filter(file + "cut short after ").isEmpty())
            continue;
        for (const auto& [begin, end] : std::as_const(asked)) {
            // Windows reaching past the horizon are skipped, since `expected` ends there.
            if (end > start.addSecs(horizon))
                continue;
            ++windows;
            if (const auto why = wrongWindow(expected, begin, end))
                wrong << QStringLiteral("RRULE:%1 from %2, ").arg(QString::fromLatin1(written), start.toString(Qt::ISODate)) + *why;
        }
        for (const QString& line : testenv::logLines())
            wrong << QStringLiteral("RRULE:%1 from %2 logged: %3").arg(QString::fromLatin1(written), start.toString(Qt::ISODate), line);
        ++rules;
    }
    // At least 131 of the 140 rules must get through the skips above.
    EXPECT_GT(rules, 130);
    EXPECT_TRUE(wrong.isEmpty()) << wrong.size() << " of " << windows << " windows wrong:\n"
                                 << wrong.mid(0, 30).join(QLatin1Char('\n')).toStdString();
}

} // namespace
