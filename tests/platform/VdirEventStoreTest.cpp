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

#include <thread>

using platform::AuthorizationStatus;
using platform::EntityType;

namespace {

QByteArray calendar(const QByteArray& body)
{
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n" + body + "END:VCALENDAR\r\n";
}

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
    LocalZone zone{"Europe/Berlin"};
    QString root = testenv::makeTempDir(QStringLiteral("calendars"));
    std::shared_ptr<platform::VdirEventStore> store = std::make_shared<platform::VdirEventStore>(root);

    void write(const QString& relative, const QByteArray& bytes)
    {
        const QString path = root + QLatin1Char('/') + relative;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    QList<platform::EventRef> eventsOn(const QDate& date)
    {
        return store->eventsMatching(platform::EventStore::predicateForEvents(
            date.startOfDay().toUTC(), date.addDays(1).startOfDay().toUTC(), store->calendars(EntityType::event)));
    }

    // "title start-end" lines of a local day's events, in local time, earliest first.
    QStringList day(int y, int m, int d)
    {
        auto events = eventsOn(QDate(y, m, d));
        std::stable_sort(events.begin(), events.end(), [](const auto& a, const auto& b) {
            return a->startDate != b->startDate ? a->startDate < b->startDate : a->title < b->title;
        });
        QStringList lines;
        const QString format = QStringLiteral("yyyy-MM-dd HH:mm:ss");
        for (const auto& e : events) {
            lines << e->title + QLatin1Char(' ') + e->startDate.toLocalTime().toString(format) + QLatin1Char('/')
                    + e->endDate.toLocalTime().toString(format) + (e->isAllDay ? QStringLiteral(" all-day") : QString());
        }
        return lines;
    }

    std::optional<QList<platform::ReminderRef>> reminders()
    {
        std::optional<QList<platform::ReminderRef>> result;
        bool called = false;
        store->fetchReminders(platform::EventStore::predicateForReminders(std::nullopt),
            [&](std::optional<QList<platform::ReminderRef>> found, bool) {
                called = true;
                result = std::move(found);
            });
        testenv::scheduler().runPending();
        EXPECT_TRUE(called);
        return result;
    }

    int skippedLines() const
    {
        int count = 0;
        for (const QString& line : testenv::logLines())
            count += line.startsWith(QStringLiteral("EventStore: Skipped ")) ? 1 : 0;
        return count;
    }
};

TEST_F(VdirEventStoreTest, AccessFollowsTheRootFolder)
{
    const QString missing = root + QStringLiteral("/later/calendars");
    auto absent = std::make_shared<platform::VdirEventStore>(missing);
    EXPECT_EQ(absent->authorizationStatus(EntityType::event), AuthorizationStatus::notDetermined);
    EXPECT_EQ(absent->authorizationStatus(EntityType::reminder), AuthorizationStatus::notDetermined);
    std::optional<bool> granted;
    absent->requestAccess(EntityType::reminder, [&](bool ok, std::optional<QString>) { granted = ok; });
    EXPECT_FALSE(granted) << "the answer comes from the worker queue";
    testenv::scheduler().runPending();
    EXPECT_EQ(granted, true);
    EXPECT_TRUE(QFileInfo(missing).isDir());
    EXPECT_EQ(QFileInfo(missing).permissions().toInt() & 0x0077, 0) << "a created folder is private";
    EXPECT_EQ(absent->authorizationStatus(EntityType::event), AuthorizationStatus::fullAccess);

    // A root that is not a folder cannot be read, and asking again changes nothing.
    write(QStringLiteral("plain"), "not a folder");
    auto notAFolder = std::make_shared<platform::VdirEventStore>(root + QStringLiteral("/plain"));
    EXPECT_EQ(notAFolder->authorizationStatus(EntityType::event), AuthorizationStatus::denied);
    notAFolder->requestAccess(EntityType::event, [&](bool ok, std::optional<QString>) { granted = ok; });
    testenv::scheduler().runPending();
    EXPECT_EQ(granted, false);
    EXPECT_EQ(notAFolder->calendars(EntityType::event).size(), 0);
    std::optional<QList<platform::ReminderRef>> delivered{QList<platform::ReminderRef>()};
    notAFolder->fetchReminders(platform::EventStore::predicateForReminders(std::nullopt),
        [&](std::optional<QList<platform::ReminderRef>> found, bool) { delivered = found; });
    testenv::scheduler().runPending();
    EXPECT_EQ(delivered, std::nullopt) << "a fetch that cannot read delivers nothing";

    if (geteuid() != 0) {
        const QString locked = testenv::makeTempDir(QStringLiteral("locked"));
        ::chmod(QFile::encodeName(locked).constData(), 0);
        EXPECT_EQ(platform::VdirEventStore(locked).authorizationStatus(EntityType::event), AuthorizationStatus::denied);
        ::chmod(QFile::encodeName(locked).constData(), 0700);
    }
}

TEST_F(VdirEventStoreTest, FoldersAreCalendarsWithTheirNamesAndColours)
{
    write(QStringLiteral("work/displayname"), "Work Things\n");
    write(QStringLiteral("work/color"), "#FF8800\n");
    write(QStringLiteral("home/color"), "orange");
    write(QStringLiteral("tasks/color"), "#11223380");
    write(QStringLiteral(".hidden/a.ics"), calendar(vevent("UID:h\r\nDTSTART:20240601T100000Z\r\n")));
    write(QStringLiteral("stray.ics"), "a file beside the folders");
    const auto list = store->calendars(EntityType::event);
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list[0]->calendarIdentifier, "home");
    EXPECT_EQ(list[0]->title, "home");
    EXPECT_EQ(list[0]->color, QColor(0x34, 0x78, 0xF6)) << "an unreadable colour falls back to the default";
    EXPECT_TRUE(testenv::logged("EventStore: Skipped " + root + "/home/color: not a colour \"orange\", default used"));
    EXPECT_EQ(list[1]->calendarIdentifier, "tasks");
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
    write(QStringLiteral("work/timed.ics"),
        calendar(vevent("UID:t\r\nSUMMARY:Standup\r\nDTSTART;TZID=Europe/Berlin:20240603T093000\r\n"
                        "DTEND;TZID=Europe/Berlin:20240603T094500\r\nLOCATION:Room 1\r\n"
                        "DESCRIPTION:Line one\\nline two\\, with comma\r\nURL:https://example.org/meet\r\n")));
    write(QStringLiteral("work/allday.ics"),
        calendar(vevent("UID:a\r\nSUMMARY:Holiday\r\nDTSTART;VALUE=DATE:20240603\r\nDTEND;VALUE=DATE:20240604\r\n")));
    write(QStringLiteral("work/trip.ics"),
        calendar(vevent("UID:m\r\nSUMMARY:Trip\r\nDTSTART;VALUE=DATE:20240602\r\nDTEND;VALUE=DATE:20240605\r\n")));
    write(QStringLiteral("work/night.ics"),
        calendar(vevent("UID:n\r\nSUMMARY:Night shift\r\nDTSTART:20240602T200000Z\r\nDTEND:20240603T040000Z\r\n")));
    write(QStringLiteral("work/ny.ics"),
        calendar("BEGIN:VTIMEZONE\r\nTZID:America/New_York\r\nBEGIN:DAYLIGHT\r\nTZOFFSETFROM:-0500\r\n"
                 "TZOFFSETTO:-0400\r\nDTSTART:19700308T020000\r\nRRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=2SU\r\n"
                 "END:DAYLIGHT\r\nBEGIN:STANDARD\r\nTZOFFSETFROM:-0400\r\nTZOFFSETTO:-0500\r\n"
                 "DTSTART:19701101T020000\r\nRRULE:FREQ=YEARLY;BYMONTH=11;BYDAY=1SU\r\nEND:STANDARD\r\n"
                 "END:VTIMEZONE\r\n"
            + vevent("UID:ny\r\nSUMMARY:New York call\r\nDTSTART;TZID=America/New_York:20240603T080000\r\n"
                     "DURATION:PT1H30M\r\n")));
    write(QStringLiteral("work/tokyo.ics"),
        calendar(vevent("UID:tk\r\nSUMMARY:Tokyo\r\nDTSTART;TZID=Asia/Tokyo:20240603T090000\r\n"
                        "DTEND;TZID=Asia/Tokyo:20240603T100000\r\n")));
    write(QStringLiteral("work/windows.ics"),
        calendar(vevent("UID:w\r\nSUMMARY:Windows zone\r\nDTSTART;TZID=GMT Standard Time:20240603T120000\r\n")));
    write(QStringLiteral("work/ends-at-midnight.ics"),
        calendar(vevent("UID:e\r\nSUMMARY:Before\r\nDTSTART:20240602T200000\r\nDTEND:20240603T000000\r\n")));
    write(QStringLiteral("work/floating.ics"),
        calendar(vevent("UID:f\r\nSUMMARY:Floating\r\nDTSTART:20240603T000000\r\n")));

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
    const auto standup = std::find_if(events.begin(), events.end(), [](const auto& e) { return e->title == "Standup"; });
    ASSERT_NE(standup, events.end());
    EXPECT_EQ((*standup)->eventIdentifier, "t");
    EXPECT_EQ((*standup)->location, "Room 1");
    EXPECT_EQ((*standup)->notes, "Line one\nline two, with comma");
    EXPECT_EQ((*standup)->URL, QUrl("https://example.org/meet"));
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
    write(QStringLiteral("home/daily.ics"),
        calendar(vevent("UID:d\r\nSUMMARY:Daily\r\nDTSTART;TZID=Europe/Berlin:20240301T090000\r\n"
                        "DTEND;TZID=Europe/Berlin:20240301T093000\r\nRRULE:FREQ=DAILY;UNTIL=20240401T070000Z\r\n")));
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
    EXPECT_EQ(day(2024, 3, 30), QStringList({"Daily 2024-03-30 09:00:00/2024-03-30 09:30:00"}));
    EXPECT_EQ(day(2024, 4, 1), QStringList({"Next day 2024-04-01 00:00:00/2024-04-01 00:00:00",
                                   "Daily 2024-04-01 09:00:00/2024-04-01 09:30:00"}));
    EXPECT_EQ(day(2024, 4, 2), QStringList()) << "UNTIL ends the series";

    // An all-day event on the 25-hour day lasts the whole day.
    write(QStringLiteral("home/autumn.ics"),
        calendar(vevent("UID:au\r\nSUMMARY:Autumn\r\nDTSTART;VALUE=DATE:20241027\r\n")));
    EXPECT_EQ(day(2024, 10, 27), QStringList({"Autumn 2024-10-27 00:00:00/2024-10-27 23:59:59 all-day"}));
}

TEST_F(VdirEventStoreTest, ZonesTheSystemKnowsFollowItsRulesInEveryYear)
{
    write(QStringLiteral("home/khal.ics"), khalWeekly);
    // A name the system does not know takes the file's own rules; a zone
    // whose clocks change every minute costs more than a zone may.
    write(QStringLiteral("home/office.ics"),
        calendar(newYorkRules("Office")
            + vevent("UID:o\r\nSUMMARY:Office\r\nDTSTART;TZID=Office:20240603T090000\r\nRRULE:FREQ=WEEKLY\r\n")));
    write(QStringLiteral("home/ship.ics"),
        calendar("BEGIN:VTIMEZONE\r\nTZID:Ship Time\r\nBEGIN:DAYLIGHT\r\nDTSTART:19700101T000000\r\n"
                 "RRULE:FREQ=MINUTELY\r\nTZOFFSETFROM:+0000\r\nTZOFFSETTO:+0100\r\nEND:DAYLIGHT\r\nEND:VTIMEZONE\r\n"
            + vevent("UID:s\r\nSUMMARY:Ship\r\nDTSTART;TZID=Ship Time:20240603T120000\r\nRRULE:FREQ=WEEKLY\r\n")));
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
    EXPECT_TRUE(testenv::logged("EventStore: " + root + "/home/ship.ics: time zone \"Ship Time\" has too many clock changes, read as local time"));

    LocalZone newYork("America/New_York");
    EXPECT_EQ(day(2025, 6, 2), QStringList({"Weekly sync 2025-06-02 08:00:00/2025-06-02 09:00:00",
                                   "Office 2025-06-02 09:00:00/2025-06-02 09:00:00",
                                   "Ship 2025-06-02 12:00:00/2025-06-02 12:00:00"}));
}

// The zone the system's database holds under that name, as libical writes
// it out of the database, under a name no system knows.
QByteArray databaseZoneRenamed(const char* name, const QByteArray& tzid)
{
    icalcomponent* zone = icalcomponent_new_clone(icaltimezone_get_component(icaltimezone_get_builtin_timezone(name)));
    icalproperty_set_tzid(icalcomponent_get_first_property(zone, ICAL_TZID_PROPERTY), tzid.constData());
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
        QList<WrittenZone> zones = city.zones;
        zones.append({"the database's, renamed", "Renamed zone", databaseZoneRenamed(city.name, "Renamed zone")});
        zones.append({"floating", {}, {}});
        for (const WrittenZone& zone : std::as_const(zones)) {
            const bool floating = zone.tzid.isEmpty();
            LocalZone desktop(floating ? city.name : city.elsewhere);
            root = testenv::makeTempDir(QStringLiteral("zones"));
            store = std::make_shared<platform::VdirEventStore>(root);
            testenv::clearLog();
            const QByteArray tzid = floating ? QByteArray() : ";TZID=" + zone.tzid;
            QByteArray events;
            for (const Case& c : city.cases) {
                if (!c.weeklyOn)
                    events += "BEGIN:VTODO\r\nUID:due " + QByteArray(c.name) + "\r\nSUMMARY:" + c.name + "\r\nDUE" + tzid + ":"
                        + c.start + "\r\nEND:VTODO\r\n";
                events += vevent("UID:" + QByteArray(c.name) + "\r\nSUMMARY:" + c.name + "\r\nDTSTART" + tzid + ":" + c.start
                    + "\r\nDTEND" + tzid + ":" + c.end + "\r\n" + (c.weeklyOn ? "RRULE:FREQ=WEEKLY\r\n" : ""));
            }
            write(QStringLiteral("meetings/item.ics"), calendar(zone.text + events));
            for (const Case& c : city.cases) {
                const QString where = QStringLiteral("%1, %2, %3: ").arg(city.name, zone.writer, c.name);
                const QDate on = c.weeklyOn ? QDate::fromString(c.weeklyOn, Qt::ISODate)
                                            : QDate::fromString(QString::fromLatin1(c.start.left(8)), QStringLiteral("yyyyMMdd"));
                QStringList found;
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
            for (const auto& reminder : reminders().value_or(QList<platform::ReminderRef>())) {
                for (const Case& c : city.cases) {
                    if (reminder->title != QLatin1String(c.name))
                        continue;
                    due << reminder->title;
                    const auto due = reminder->dueDateComponents ? reminder->dueDateComponents->date() : std::nullopt;
                    const QString wanted = QLatin1String(c.from);
                    if (!due || due->toString(Qt::ISODate) != wanted)
                        wrong << QStringLiteral("%1, %2, due %3: %4, not %5")
                                     .arg(city.name, zone.writer, c.name, due ? due->toString(Qt::ISODate) : QStringLiteral("nothing"), wanted);
                }
            }
            if (due.size() != 6)
                wrong << QStringLiteral("%1, %2: to-dos %3").arg(city.name, zone.writer, due.join(QStringLiteral(", ")));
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
    LocalZone tokyo("Asia/Tokyo");
    const QByteArray shared = zoneWithObservances("Custom/Shared", 100);
    const QByteArray hostile = zoneWithObservances("Custom/Hostile", 800);
    const QByteArray broken = "BEGIN:VTIMEZONE\r\nTZID:Custom/Broken\r\nBEGIN:STANDARD\r\nDTSTART:19700101T000000\r\n"
                              "RRULE:FREQ=YEARLY;BYMONTH=2,4;BYMONTHDAY=31\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0100\r\n"
                              "END:STANDARD\r\nEND:VTIMEZONE\r\n";
    for (int i = 0; i < 3; ++i) {
        const QByteArray n = QByteArray::number(i);
        write(QStringLiteral("subscribed/broken-%1.ics").arg(i),
            calendar(broken + vevent("UID:b" + n + "\r\nSUMMARY:Broken " + n + "\r\nDTSTART;TZID=Custom/Broken:20240604T"
                + QByteArray::number(20 + i) + "0000\r\nDURATION:PT1H\r\nRRULE:FREQ=WEEKLY\r\n")));
        write(QStringLiteral("subscribed/shared-%1.ics").arg(i),
            calendar(shared + vevent("UID:s" + n + "\r\nSUMMARY:Shared " + n + "\r\nDTSTART;TZID=Custom/Shared:20240603T"
                + QByteArray::number(9 + i).rightJustified(2, '0') + "0000\r\nDURATION:PT1H\r\nRRULE:FREQ=WEEKLY\r\n")));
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
    EXPECT_EQ(testenv::logLines().filter(QStringLiteral("Custom/")),
        QStringList({"EventStore: " + root + "/subscribed/broken-0.ics: " + unusable,
            "EventStore: " + root + "/subscribed/hostile-0.ics: " + refused}));

    // One of the files changes: it is read again, its zone is still held.
    testenv::clearLog();
    write(QStringLiteral("subscribed/hostile-1.ics"),
        calendar(hostile + vevent("UID:h1\r\nSUMMARY:Hostile, moved\r\nDTSTART;TZID=Custom/Hostile:20240603T200000\r\n")));
    EXPECT_TRUE(day(2024, 6, 3).contains("Hostile, moved 2024-06-03 20:00:00/2024-06-03 20:00:00"));
    EXPECT_TRUE(testenv::logLines().isEmpty()) << testenv::logLines().join('\n').toStdString();
}

TEST_F(VdirEventStoreTest, EndlessAndRunawayRulesExpandOnlyTheRangeAsked)
{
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
    EXPECT_LT(timer.elapsed(), 20000) << "no rule may stall the query";
    EXPECT_TRUE(june.contains("Forever 2024-06-01 10:00:00/2024-06-01 10:00:00"));
    EXPECT_TRUE(june.filter("Counted").isEmpty());
    EXPECT_EQ(june.filter("Seconds").size(), 2000) << "a runaway rule is cut short";
    EXPECT_TRUE(june.filter("Never").isEmpty());
    EXPECT_TRUE(testenv::logged("EventStore: " + root + "/home/forever.ics: repeat rule of \"Never\" cannot be expanded, only its first occurrence is kept"));
    EXPECT_TRUE(testenv::logged("EventStore: " + root + "/home/forever.ics: repeating event with too many occurrences, cut short"));
    EXPECT_EQ(day(2029, 1, 1).filter("Counted"), QStringList({"Counted 2029-01-01 00:00:00/2029-01-01 23:59:59 all-day"}));
    EXPECT_TRUE(day(2030, 1, 1).filter("Counted").isEmpty());
    EXPECT_EQ(day(2024, 1, 1).filter("Never").size(), 1) << "the first occurrence stays";
    const QDate lastCounted = QDate(2000, 1, 1).addDays(19999);
    EXPECT_EQ(day(lastCounted.year(), lastCounted.month(), lastCounted.day()).filter("Long count").size(), 1);
    const QDate afterCount = lastCounted.addDays(1);
    EXPECT_TRUE(day(afterCount.year(), afterCount.month(), afterCount.day()).filter("Long count").isEmpty());
}

// Whole item files found by fuzzing the reader, and what each may stand for.
TEST_F(VdirEventStoreTest, HostileRulesAreReadWithBoundedWork)
{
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
    const QByteArray before1902 = "BEGIN:VEVENT\r\nDTSTART:18000101T090000Z\r\nRRULE:FREQ=HOURLY\r\nEND:VEVENT\r\n";
    // libical counts year 1 the Julian way and searches it a hundred times slower.
    const QByteArray yearOne = "BEGIN:VEVENT\r\nDTSTART:00010101T000000\r\nRRULE:FREQ=WEEKLY;BYDAY=MO;BYHOUR=3;"
                               "BYMINUTE=0,1,2,3,4,5,6,7,8,9\r\nEND:VEVENT\r\n";
    // libical searches centuries before it refuses these yearly rules, or finds
    // the first occurrence only after them. Refusing them costs the file little:
    // the weekly event after them still repeats.
    QByteArray refusedYearly;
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
    const QByteArray farYearly =
        "BEGIN:VEVENT\r\nDTSTART:21000101T090000Z\r\nRRULE:FREQ=YEARLY;INTERVAL=100;BYMONTH=2;BYMONTHDAY=29\r\nEND:VEVENT\r\n";
    const QString expandNot = QStringLiteral("repeat rule of \"\" cannot be expanded, only its first occurrence is kept");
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
        // A rule that never matches leaves the start alone.
        {never, {2024, 1, 1}, 1, " 2024-01-01 13:00:00/2024-01-01 13:00:00", {}},
        {never, {2028, 2, 29}, 0, {}, {}},
        {neverMatching, {2024, 1, 1}, 95, {}, {}},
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
    for (const auto& c : cases) {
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

// Twenty endless events a second in two files: the query keeps twenty thousand and says
// so once, and the plain events of other files are never crowded out.
TEST_F(VdirEventStoreTest, OneQueryHoldsAtMostItsCapOfEvents)
{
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
    EXPECT_EQ(june.size(), 20000);
    EXPECT_EQ(std::count_if(june.begin(), june.end(), [](const auto& e) { return e->title == "Plain"; }), 1);
    EXPECT_EQ(lines(), 1);
    EXPECT_EQ(eventsOn(QDate(2024, 6, 2)).size(), 20000);
    EXPECT_EQ(lines(), 1) << "said once while every query runs into it";
    EXPECT_TRUE(eventsOn(QDate(2024, 5, 31)).isEmpty());
    EXPECT_EQ(eventsOn(QDate(2024, 6, 3)).size(), 20000);
    EXPECT_EQ(lines(), 2) << "said again after a query below it";
}

// A rule that makes libical try every second of every day and match none
// costs its file's share of the query's work, not the other files'.
TEST_F(VdirEventStoreTest, ACostlyFileSpendsOnlyItsShareOfTheQuery)
{
    QByteArray hours, minutes;
    for (int i = 0; i < 60; ++i) {
        if (i < 24)
            hours += (i ? "," : "") + QByteArray::number(i);
        minutes += (i ? "," : "") + QByteArray::number(i);
    }
    write(QStringLiteral("cal/a-costly.ics"),
        calendar(vevent("UID:c\r\nSUMMARY:Costly\r\nDTSTART:20240101T000000Z\r\nRRULE:FREQ=DAILY;BYMONTH=2;BYHOUR="
            + hours + ";BYMINUTE=" + minutes + ";BYSECOND=" + minutes + "\r\n")));
    write(QStringLiteral("cal/b-weekly.ics"),
        calendar(vevent("UID:w\r\nSUMMARY:Weekly\r\nDTSTART;TZID=Europe/Berlin:20240101T100000\r\nRRULE:FREQ=WEEKLY\r\n")));
    EXPECT_EQ(day(2024, 6, 3), QStringList({"Weekly 2024-06-03 10:00:00/2024-06-03 10:00:00"}));
    EXPECT_TRUE(testenv::logged("EventStore: " + root + "/cal/a-costly.ics: repeating event with too many occurrences, cut short"));
    EXPECT_FALSE(testenv::logged("EventStore: too many repeating events in one query, some cut short"));
}

// Two queries at once read a changed file once between them.
TEST_F(VdirEventStoreTest, OverlappingQueriesReadEachFileOnce)
{
    write(QStringLiteral("cal/big.ics"),
        calendar(vevent("UID:b\r\nSUMMARY:Big\r\nDTSTART;TZID=Nowhere:20240601T100000\r\nDESCRIPTION:"
            + QByteArray(4 * 1000 * 1000, 'x') + "\r\n")));
    std::vector<std::thread> queries;
    std::vector<qsizetype> found(4, -1);
    for (size_t i = 0; i < found.size(); ++i)
        queries.emplace_back([&, i] { found[i] = eventsOn(QDate(2024, 6, 1)).size(); });
    for (auto& query : queries)
        query.join();
    EXPECT_EQ(found, std::vector<qsizetype>(4, 1));
    EXPECT_EQ(testenv::logLines().count("EventStore: " + root + "/cal/big.ics: unknown time zone \"Nowhere\", read as local time"), 1) << testenv::logLines().join("\n").toStdString();
}

TEST_F(VdirEventStoreTest, ToDosBecomeRemindersWithTheirDueParts)
{
    write(QStringLiteral("tasks/a.ics"),
        calendar("BEGIN:VTODO\r\nUID:date\r\nSUMMARY:Pay rent\r\nDUE;VALUE=DATE:20240605\r\nPRIORITY:1\r\n"
                 "DESCRIPTION:Before noon\r\nEND:VTODO\r\n"));
    write(QStringLiteral("tasks/b.ics"),
        calendar("BEGIN:VTODO\r\nUID:time\r\nSUMMARY:Call\r\nDUE;TZID=America/New_York:20240604T170000\r\n"
                 "PRIORITY:5\r\nEND:VTODO\r\n"));
    write(QStringLiteral("tasks/c.ics"),
        calendar("BEGIN:VTODO\r\nUID:done\r\nSUMMARY:Done\r\nSTATUS:COMPLETED\r\nEND:VTODO\r\n"
                 "BEGIN:VTODO\r\nUID:done2\r\nSUMMARY:Done too\r\nCOMPLETED:20240601T100000Z\r\nEND:VTODO\r\n"));
    write(QStringLiteral("tasks/d.ics"),
        calendar("BEGIN:VTODO\r\nUID:open\r\nSUMMARY:Someday\r\nSTATUS:NEEDS-ACTION\r\nEND:VTODO\r\n"
                 "BEGIN:VTODO\r\nUID:utc\r\nSUMMARY:Utc\r\nDUE:20240604T080000Z\r\nPRIORITY:12\r\nEND:VTODO\r\n"));
    write(QStringLiteral("tasks/e.ics"), todomanCancelled);
    const auto found = reminders();
    ASSERT_TRUE(found);
    QHash<QString, platform::ReminderRef> byId;
    for (const auto& r : *found)
        byId.insert(r->calendarItemIdentifier, r);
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
    EXPECT_EQ(rent->dueDateComponents->date(), QDateTime(QDate(2024, 6, 5), QTime(0, 0), Qt::LocalTime).toUTC());
    EXPECT_EQ(rent->calendar->calendarIdentifier, "tasks");

    const auto& call = byId["time"];
    EXPECT_EQ(call->priority, 5);
    EXPECT_EQ(call->dueDateComponents->hour, 17);
    EXPECT_EQ(call->dueDateComponents->minute, 0);
    EXPECT_EQ(call->dueDateComponents->timeZone, QTimeZone("America/New_York"));
    EXPECT_EQ(call->dueDateComponents->date(), QDateTime(QDate(2024, 6, 4), QTime(21, 0), Qt::UTC));
    EXPECT_EQ(byId["utc"]->dueDateComponents->date(), QDateTime(QDate(2024, 6, 4), QTime(8, 0), Qt::UTC));
    EXPECT_EQ(byId["utc"]->priority, 0) << "a priority outside 0 to 9 means none";

    EXPECT_TRUE(byId["done"]->isCompleted);
    EXPECT_TRUE(byId["done2"]->isCompleted);
    EXPECT_TRUE(byId["df2600d2bcd042edbe230ede8b9ffa59@vm"]->isCompleted) << "a cancelled to-do is not open";
    EXPECT_FALSE(byId["open"]->isCompleted);
    EXPECT_FALSE(byId["open"]->dueDateComponents);
}

TEST_F(VdirEventStoreTest, BadFilesAreSkippedWithOneLineEachAndTheRestIsKept)
{
    const QByteArray good = calendar(vevent("UID:g\r\nSUMMARY:Good\r\nDTSTART:20240601T100000Z\r\n"));
    write(QStringLiteral("cal/good.ics"), good);
    write(QStringLiteral("cal/garbage.ics"), "this is not a calendar\r\n\x01\x02\x03");
    write(QStringLiteral("cal/truncated.ics"), "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nDTSTART:2024");
    write(QStringLiteral("cal/journal.ics"), calendar("BEGIN:VJOURNAL\r\nUID:j\r\nSUMMARY:Diary\r\nEND:VJOURNAL\r\n"));
    write(QStringLiteral("cal/nostart.ics"), calendar(vevent("UID:n\r\nSUMMARY:No start\r\n")));
    write(QStringLiteral("cal/mixed.ics"),
        calendar(vevent("UID:m1\r\nSUMMARY:Kept\r\nDTSTART:20240601T110000Z\r\n") + vevent("UID:m2\r\nSUMMARY:Lost\r\n")));
    write(QStringLiteral("cal/zone.ics"),
        calendar(vevent("UID:z\r\nSUMMARY:Unknown zone\r\nDTSTART;TZID=Mars/Olympus_Mons:20240601T150000\r\n")
            + vevent("UID:z2\r\nSUMMARY:Path zone\r\nDTSTART;TZID=../../../../dev/zero:20240601T160000\r\n")));
    write(QStringLiteral("cal/latin1.ics"),
        calendar(vevent("UID:l\r\nSUMMARY:Caf\xe9\r\nDTSTART:20240601T120000Z\r\nDESCRIPTION:cr\xe8me br\xfbl\xe9\r\n")));
    write(QStringLiteral("cal/big.ics"),
        calendar(vevent("UID:b\r\nSUMMARY:Big\r\nDTSTART:20240601T130000Z\r\nDESCRIPTION:" + QByteArray(10 * 1000 * 1000, 'x')
            + "\r\n")));
    write(QStringLiteral("cal/huge.ics"), QByteArray(platform::VdirEventStore::maxFileSize + 1, 'x'));
    write(QStringLiteral("cal/notes.txt"), "ignored");
    ::symlink("loop.ics", QFile::encodeName(root + "/cal/loop.ics").constData());
    ::symlink("nowhere.ics", QFile::encodeName(root + "/cal/dangling.ics").constData());
    ::mkfifo(QFile::encodeName(root + "/cal/pipe.ics").constData(), 0600);
    QDir().mkpath(root + "/cal/folder.ics");
    ::symlink("loopdir", QFile::encodeName(root + "/loopdir").constData());
    ::symlink(".", QFile::encodeName(root + "/self").constData());
    ::symlink("cal", QFile::encodeName(root + "/zalias").constData());

    const QStringList events = day(2024, 6, 1);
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
             "EventStore: Skipped " + cal + "truncated.ics: not an iCalendar file",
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
            EXPECT_EQ(e->notes->size(), 10 * 1000 * 1000);
        }
    }

    if (geteuid() != 0) {
        write(QStringLiteral("locked/a.ics"), good);
        ::chmod(QFile::encodeName(root + "/locked").constData(), 0);
        EXPECT_EQ(day(2024, 6, 1), events);
        EXPECT_TRUE(testenv::logged("EventStore: Skipped " + root + "/locked: Permission denied"));
        ::chmod(QFile::encodeName(root + "/locked").constData(), 0700);
    }
}

TEST_F(VdirEventStoreTest, ChangesOnDiskReachTheNextQuery)
{
    write(QStringLiteral("cal/a.ics"), calendar(vevent("UID:a\r\nSUMMARY:First\r\nDTSTART:20240601T100000Z\r\n")));
    EXPECT_EQ(day(2024, 6, 1), QStringList({"First 2024-06-01 12:00:00/2024-06-01 12:00:00"}));
    write(QStringLiteral("cal/a.ics"),
        calendar(vevent("UID:a\r\nSUMMARY:Renamed and longer\r\nDTSTART:20240601T100000Z\r\n")));
    write(QStringLiteral("cal/b.ics"), "broken");
    EXPECT_EQ(day(2024, 6, 1), QStringList({"Renamed and longer 2024-06-01 12:00:00/2024-06-01 12:00:00"}));
    QFile::remove(root + "/cal/a.ics");
    write(QStringLiteral("cal/b.ics"), calendar(vevent("UID:b\r\nSUMMARY:Mended\r\nDTSTART:20240601T100000Z\r\n")));
    EXPECT_EQ(day(2024, 6, 1), QStringList({"Mended 2024-06-01 12:00:00/2024-06-01 12:00:00"}));
    // Times without a zone follow the local zone when it changes.
    write(QStringLiteral("cal/b.ics"), calendar(vevent("UID:b\r\nSUMMARY:Floating\r\nDTSTART:20240601T100000\r\n")));
    EXPECT_EQ(day(2024, 6, 1), QStringList({"Floating 2024-06-01 10:00:00/2024-06-01 10:00:00"}));
    LocalZone tokyo("Asia/Tokyo");
    EXPECT_EQ(day(2024, 6, 1), QStringList({"Floating 2024-06-01 10:00:00/2024-06-01 10:00:00"}));
}

} // namespace
