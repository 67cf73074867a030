#pragma once

#include "platform/EventStore.h"

#include <QByteArray>
#include <QSet>
#include <QStringList>

#include <atomic>
#include <compare>
#include <memory>
#include <optional>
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

    // The items of a file that another file of its calendar holds in a newer
    // revision, by UID, and so leaves out.
    struct LeftOut {
        QSet<QString> events;
        QSet<QString> todos;
    };
    // Which files of one calendar, in order, leave out which items: an item
    // held by several files shows from the one with its newest copy, the
    // first of them on a tie.
    struct Overlap {
        std::vector<std::shared_ptr<const LeftOut>> leftOut; // by file; none where it keeps everything
        struct Loss {
            size_t file = 0;
            size_t newer = 0; // the file that holds them
            int events = 0;
            int todos = 0;
        };
        std::vector<Loss> losses;
    };
    static Overlap overlapOf(const std::vector<const IcalItemFile*>& files);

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
        QList<EventRef>& out, QueryBudget& budget, const LeftOut* leftOut = nullptr) const;
    void appendRepeatingEvents(const QDateTime& start, const QDateTime& end, const CalendarRef& calendar,
        QList<EventRef>& out, QStringList& warnings, QueryBudget& budget, const LeftOut* leftOut = nullptr) const;
    void appendReminders(const CalendarRef& calendar, QList<ReminderRef>& out, const LeftOut* leftOut = nullptr) const;

    // How a wall-clock value of the file becomes an instant.
    struct Zone {
        enum class Kind { floating, utc, file, named } kind = Kind::floating;
        const IcalZone* file = nullptr;
        QTimeZone named;
    };

    // Which of several copies of one item is current: the whole item before
    // one changed occurrence of it, then the highest SEQUENCE, then the
    // latest LAST-MODIFIED, else DTSTAMP. One number, as every record holds one.
    class Revision {
    public:
        Revision() = default;
        Revision(bool whole, qint64 sequence, std::optional<qint64> modified); // seconds since 1970
        bool whole() const { return rank_ >> 63; }
        auto operator<=>(const Revision&) const = default;

    private:
        quint64 rank_ = 0;
    };
    struct Series;

private:
    struct Single {
        Event event;
        Revision revision;
    };
    struct ToDo {
        Reminder reminder;
        Revision revision;
    };

    IcalItemFile() = default;

    // The VTIMEZONEs its times name, kept for as long as the file, also those
    // it reads as local time: no other file reads the same text again.
    std::vector<std::shared_ptr<const IcalZone>> zones_;
    std::vector<Single> singles_; // events that do not repeat, and changed occurrences
    std::vector<Series> series_;
    std::vector<ToDo> reminders_;
    mutable std::atomic<bool> reportedCutShort_{false};
};

} // namespace platform
