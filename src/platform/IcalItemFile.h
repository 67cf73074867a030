#pragma once

#include "platform/EventStore.h"

#include <QByteArray>
#include <QStringList>

#include <memory>

struct icalcomponent_impl;
struct _icaltimezone;

namespace platform {

// The events and to-dos of one iCalendar file, read with libical. Events keep
// their recurrence so that any range can be expanded later; times become UTC
// instants through the zone each value names (a VTIMEZONE of the file, else
// the system's zone of that name), floating and date-only values through the
// local zone. Not safe for use by two threads at once.
class IcalItemFile {
public:
    struct Parsed {
        std::unique_ptr<IcalItemFile> file; // none when the file cannot be used
        QString error;                      // why not
        QStringList warnings;               // what was left out or read differently
    };

    // fallbackId names items that carry no UID.
    static Parsed parse(const QByteArray& bytes, const QString& fallbackId);
    ~IcalItemFile();

    bool hasEvents() const { return !singles_.isEmpty() || !series_.isEmpty(); }
    int eventCount() const { return singles_.size() + series_.size(); }

    // Appends every event and occurrence that overlaps [start, end), tied to
    // the calendar. warnings receives what the expansion had to cut short.
    void appendEvents(const QDateTime& start, const QDateTime& end, const CalendarRef& calendar,
        QList<EventRef>& out, QStringList& warnings) const;
    void appendReminders(const CalendarRef& calendar, QList<ReminderRef>& out) const;

    // How a wall-clock value of the file becomes an instant.
    struct Zone {
        enum class Kind { floating, utc, file, named } kind = Kind::floating;
        _icaltimezone* file = nullptr;
        QTimeZone named;
    };

private:
    struct Series;
    IcalItemFile() = default;

    icalcomponent_impl* root_ = nullptr; // keeps the file's VTIMEZONEs alive
    QList<Event> singles_;
    QList<std::shared_ptr<Series>> series_;
    QList<Reminder> reminders_;
    mutable bool reportedCutShort_ = false;
};

} // namespace platform
