/*
 * Builds a fixed, seeded set of iCalendar events and to-dos for the benchmarks, and can write each
 * one to its own .ics file. forEachCalendarItem makes each item's text and passes it to a callback
 * along with its calendar name and uid. writeCalendarFolder feeds that callback into writeFile,
 * with one subfolder per calendar.
 */
#include "CalendarData.h"

#include "TestPlatform.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <random>

namespace {

constexpr int kEvents = 5000;
constexpr int kToDos = 1000;

void writeFile(const QString& path, const QByteArray& body)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    // Each item becomes a complete VCALENDAR around the given VEVENT or VTODO text.
    file.write("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//bench//EN\r\n" + body + "END:VCALENDAR\r\n");
}

QByteArray stamp(const QDateTime& local)
{
    // Local wall time with no zone suffix, e.g. 2023-03-05 14:30 gives "20230305T143000"; callers
    // append "Z" or a TZID, or keep the first 8 characters for date values.
    return local.toString(QStringLiteral("yyyyMMdd'T'HHmmss")).toLatin1();
}

} // namespace

void forEachCalendarItem(const std::function<void(const QString& calendar, const QByteArray& uid, const QByteArray& item)>& take)
{
    // With a fixed seed, every run yields the same items; adding or removing a random() call
    // shifts every later value.
    std::mt19937 random(7);
    const char* rules[] = {"FREQ=WEEKLY;BYDAY=MO,WE", "FREQ=DAILY", "FREQ=MONTHLY;BYDAY=2TU",
        "FREQ=YEARLY", "FREQ=WEEKLY;INTERVAL=2;BYDAY=FR", "FREQ=DAILY;COUNT=200", "FREQ=MONTHLY;BYMONTHDAY=15"};
    const char* zones[] = {"Europe/Berlin", "America/New_York", "Asia/Tokyo"};
    for (int i = 0; i < kEvents; ++i) {
        const QString calendar = QStringLiteral("calendar-%1").arg(i % 5);
        const QDateTime start(QDate(2023, 1, 1).addDays(static_cast<int>(random() % 730)),
            QTime(static_cast<int>(random() % 24), static_cast<int>(random() % 4) * 15));
        const QByteArray uid = "event-" + QByteArray::number(i);
        QByteArray body = "BEGIN:VEVENT\r\nUID:" + uid + "\r\nSUMMARY:Event " + QByteArray::number(i)
            + "\r\nLOCATION:Room " + QByteArray::number(i % 40) + "\r\nDESCRIPTION:Notes for event "
            + QByteArray::number(i) + "\\nsecond line\r\n";
        // Calendar and shape both come from i % 5, so calendar-0 holds only all-day events,
        // calendar-1 only one-hour UTC ones, and calendars 2 to 4 only zoned ones lasting 30 to
        // 120 minutes.
        switch (i % 5) {
        case 0:
            body += "DTSTART;VALUE=DATE:" + stamp(start).left(8) + "\r\nDTEND;VALUE=DATE:"
                + stamp(start.addDays(1 + i % 3)).left(8) + "\r\n";
            break;
        case 1:
            body += "DTSTART:" + stamp(start) + "Z\r\nDTEND:" + stamp(start.addSecs(3600)) + "Z\r\n";
            break;
        default: {
            const QByteArray zone = zones[i % 3];
            body += "DTSTART;TZID=" + zone + ":" + stamp(start) + "\r\nDTEND;TZID=" + zone + ":"
                + stamp(start.addSecs(1800 * (1 + i % 4))) + "\r\n";
        }
        }
        // i % 10 == 3 also means i % 5 == 3, so every repeating event is zoned; e.g. i = 13 takes
        // rules[1], "FREQ=DAILY", and i = 23 also gets an EXDATE.
        if (i % 10 == 3) {
            body += QByteArray("RRULE:") + rules[(i / 10) % 7] + "\r\n";
            if (i % 20 == 3)
                body += "EXDATE:" + stamp(start.addDays(7)) + "Z\r\n";
        }
        body += "END:VEVENT\r\n";
        take(calendar, uid, body);
    }
    for (int i = 0; i < kToDos; ++i) {
        const QString list = QStringLiteral("tasks-%1").arg(i % 2);
        const QByteArray uid = "todo-" + QByteArray::number(i);
        QByteArray body = "BEGIN:VTODO\r\nUID:" + uid + "\r\nSUMMARY:Task " + QByteArray::number(i)
            + "\r\nPRIORITY:" + QByteArray::number(i % 10) + "\r\n";
        const QDateTime due(QDate(2024, 1, 1).addDays(static_cast<int>(random() % 365)), QTime(17, 0));
        // When i % 3 == 2, the to-do has no DUE at all.
        if (i % 3 == 0)
            body += "DUE;VALUE=DATE:" + stamp(due).left(8) + "\r\n";
        else if (i % 3 == 1)
            body += "DUE;TZID=Europe/Berlin:" + stamp(due) + "\r\n";
        if (i % 4 == 0)
            body += "STATUS:COMPLETED\r\n";
        body += "END:VTODO\r\n";
        take(list, uid, body);
    }
}

QString writeCalendarFolder()
{
    // Cached across calls, so the files are written only once per process.
    static QString root;
    if (!root.isEmpty())
        return root;
    root = testenv::makeTempDir(QStringLiteral("bench-calendars"));
    forEachCalendarItem([](const QString& calendar, const QByteArray& uid, const QByteArray& item) {
        QDir().mkpath(root + QLatin1Char('/') + calendar);
        writeFile(root + QLatin1Char('/') + calendar + QLatin1Char('/') + QString::fromLatin1(uid) + QStringLiteral(".ics"), item);
    });
    return root;
}
