#pragma once

#include <QCalendar>
#include <QColor>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QTimeZone>
#include <QUrl>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace platform {

// What an item of the calendar data is: an event of a calendar, or a reminder
// (a to-do) of a task list.
enum class EntityType { event = 0, reminder = 1 };

// Access to one entity type. Callers compare raw values: only fullAccess (3)
// lets them read.
enum class AuthorizationStatus { notDetermined = 0, restricted = 1, denied = 2, fullAccess = 3, writeOnly = 4 };

// One calendar or task list.
struct Calendar {
    QString calendarIdentifier;
    QString title;
    QColor color;
};
using CalendarRef = std::shared_ptr<const Calendar>;

// A date kept as its parts, the way a reminder's due date is stored. A date
// without a time of day leaves hour, minute and second unset.
struct DateComponents {
    std::optional<int> year;
    std::optional<int> month;
    std::optional<int> day;
    std::optional<int> hour;
    std::optional<int> minute;
    std::optional<int> second;
    // Without a calendar the parts name no instant.
    std::optional<QCalendar> calendar;
    // Without a zone the parts are read in the local zone.
    std::optional<QTimeZone> timeZone;

    // The instant the parts name through their own calendar and zone; unset
    // hour, minute and second count as the start of the day.
    std::optional<QDateTime> date() const;
};

// Items are shared and never modified after the store hands them out.
struct Event {
    QString eventIdentifier;
    QString title;
    QDateTime startDate; // UTC
    QDateTime endDate;   // UTC; for an all-day event the last second of its last day
    bool isAllDay = false;
    CalendarRef calendar;
    std::optional<QString> location;
    std::optional<QString> notes;
    std::optional<QUrl> URL;
};
using EventRef = std::shared_ptr<const Event>;

struct Reminder {
    QString calendarItemIdentifier;
    QString title;
    bool isCompleted = false;
    std::optional<DateComponents> dueDateComponents;
    std::optional<QString> notes;
    int priority = 0; // 0 none, 1 highest to 9 lowest
    CalendarRef calendar;
};
using ReminderRef = std::shared_ptr<const Reminder>;

// The events of these calendars that overlap [startDate, endDate).
struct EventPredicate {
    QDateTime startDate;
    QDateTime endDate;
    QList<CalendarRef> calendars;
};

// Every reminder, complete or not, of these lists; no list means all lists.
struct ReminderPredicate {
    std::optional<QList<CalendarRef>> calendars;
};

// The user's calendar and reminder data, read only.
class EventStore : public std::enable_shared_from_this<EventStore> {
public:
    using AccessCompletion = std::function<void(bool granted, std::optional<QString> error)>;
    // Runs once or more, each time with everything found so far, as the
    // sources of the data answer; `last` is set on the final run. Runs never
    // overlap and come in order, on worker threads (or at once, when there
    // is nothing to ask).
    using EventsCompletion = std::function<void(QList<EventRef> events, bool last)>;
    // The same, with nothing when the data could not be read.
    using RemindersCompletion = std::function<void(std::optional<QList<ReminderRef>> reminders, bool last)>;
    // Items of the type, their calendars or the access to them may have
    // changed elsewhere. Runs on any thread.
    using ChangeHandler = std::function<void(EntityType type)>;

    virtual ~EventStore() = default;

    // The current status, answered at once.
    virtual AuthorizationStatus authorizationStatus(EntityType type) const = 0;
    // Decides, asking if it must; the completion runs once, on a worker thread.
    virtual void requestAccess(EntityType type, AccessCompletion completion) = 0;
    // Answered at once.
    virtual QList<CalendarRef> calendars(EntityType type) = 0;

    static EventPredicate predicateForEvents(const QDateTime& startDate, const QDateTime& endDate,
        const QList<CalendarRef>& calendars)
    {
        return {startDate, endDate, calendars};
    }
    // Synchronous and possibly slow: call it off the main thread. Safe to call
    // from several threads at once. Occurrences of repeating events come as
    // events of their own.
    virtual QList<EventRef> eventsMatching(const EventPredicate& predicate) = 0;
    // The same, answered in parts; by default eventsMatching on the
    // scheduler's worker queue, in one part.
    virtual void fetchEvents(const EventPredicate& predicate, EventsCompletion completion);

    static ReminderPredicate predicateForReminders(std::optional<QList<CalendarRef>> calendars)
    {
        return {std::move(calendars)};
    }
    // Answers in parts, as fetchEvents does. A store may leave completed
    // reminders out.
    virtual void fetchReminders(const ReminderPredicate& predicate, RemindersCompletion completion) = 0;

    // One handler at a time, set by its owner; an empty one stops the calls.
    // When this returns, no call of the previous handler is running.
    void setChangeHandler(ChangeHandler handler, const void* owner = nullptr);
    // Stops the calls if the owner's handler is still the one set.
    void dropChangeHandler(const void* owner);

protected:
    void notifyChange(EntityType type) const;

private:
    mutable std::mutex changeMutex_;
    ChangeHandler changeHandler_;
    const void* changeOwner_ = nullptr;
};

} // namespace platform
