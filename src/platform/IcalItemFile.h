#pragma once

#include "platform/EventStore.h"

#include <QByteArray>
#include <QStringList>

#include <atomic>
#include <memory>
#include <vector>

namespace platform {

class IcalZone;

// The events and to-dos of one iCalendar file, read with libical one
// component at a time. Events keep their recurrence so that any range can be
// expanded later; times become UTC instants through the zone each value
// names (the system's zone of that name, else a VTIMEZONE of the file, read
// once for every file that carries the same one), floating and date-only
// values through the local zone. Every expansion runs on a budget of steps,
// so no file can stall a query or fill the memory.
class IcalItemFile {
public:
    struct Parsed {
        std::unique_ptr<IcalItemFile> file; // none when the file cannot be used
        QString error;                      // why not
        QStringList warnings;               // what was left out or read differently
    };

    // What one query may still spend, shared by the files it reads. A step is
    // one answer of the recurrence iterator or one period it searches through.
    struct QueryBudget {
        qint64 steps = 1000000;
        int occurrences = 20000;
        bool outOfSteps = false; // some repeating events were cut short
        bool full = false;       // some events were left out
    };
    // The most one file spends of a query's steps.
    static constexpr qint64 fileSteps = 50000;

    // fallbackId names items that carry no UID.
    static Parsed parse(const QByteArray& bytes, const QString& fallbackId);
    ~IcalItemFile();
    IcalItemFile(const IcalItemFile&) = delete;
    IcalItemFile& operator=(const IcalItemFile&) = delete;

    bool hasEvents() const;
    // Whether a value in this zone reads without the zone's VTIMEZONE: the
    // system knows it by this name, libical's or a Windows one.
    static bool knowsZone(const QString& tzid);

    // Append the events that overlap [start, end), tied to the calendar, as
    // far as the budget reaches: those that do not repeat, and the occurrences
    // of those that do. A query takes the first kind from every file before
    // the second, so repeating events never crowd out the others. warnings
    // receives, once per file, what had to be cut short. Safe to call from
    // several threads.
    void appendSingleEvents(const QDateTime& start, const QDateTime& end, const CalendarRef& calendar,
        QList<EventRef>& out, QueryBudget& budget) const;
    void appendRepeatingEvents(const QDateTime& start, const QDateTime& end, const CalendarRef& calendar,
        QList<EventRef>& out, QStringList& warnings, QueryBudget& budget) const;
    void appendReminders(const CalendarRef& calendar, QList<ReminderRef>& out) const;

    // How a wall-clock value of the file becomes an instant.
    struct Zone {
        enum class Kind { floating, utc, file, named } kind = Kind::floating;
        const IcalZone* file = nullptr;
        QTimeZone named;
    };

    struct Series;

private:
    IcalItemFile() = default;

    // The VTIMEZONEs its times name, kept for as long as the file, also those
    // it reads as local time: no other file reads the same text again.
    std::vector<std::shared_ptr<const IcalZone>> zones_;
    QList<Event> singles_;
    std::vector<Series> series_;
    QList<Reminder> reminders_;
    mutable std::atomic<bool> reportedCutShort_{false};
};

} // namespace platform
