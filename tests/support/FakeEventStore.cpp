#include "FakeEventStore.h"

#include "platform/Platform.h"
#include "platform/Scheduler.h"

using platform::EntityType;

FakeEventStore::AuthorizationStatus FakeEventStore::authorizationStatus(EntityType type) const
{
    return type == EntityType::event ? eventStatus : reminderStatus;
}

void FakeEventStore::requestAccess(EntityType type, AccessCompletion completion)
{
    accessRequests.append(type);
    const bool granted = type == EntityType::event ? grantEvents : grantReminders;
    if (granted)
        (type == EntityType::event ? eventStatus : reminderStatus) = AuthorizationStatus::fullAccess;
    platform::get<platform::Scheduler>().background([completion, granted] {
        completion(granted, granted ? std::nullopt : std::optional<QString>(QStringLiteral("denied")));
    });
}

QList<platform::CalendarRef> FakeEventStore::calendars(EntityType)
{
    if (!calendar)
        calendar = std::make_shared<platform::Calendar>(
            platform::Calendar{QStringLiteral("home"), QStringLiteral("Home"), QColor(0x11, 0x88, 0xee)});
    return {calendar};
}

QList<platform::EventRef> FakeEventStore::eventsMatching(const platform::EventPredicate& predicate)
{
    eventQueries.append(predicate);
    QList<platform::EventRef> found;
    for (const auto& event : events) {
        if (event->startDate < predicate.endDate && event->endDate > predicate.startDate)
            found.append(event);
    }
    return found;
}

void FakeEventStore::fetchReminders(const platform::ReminderPredicate&, RemindersCompletion completion)
{
    ++reminderFetches;
    std::optional<QList<platform::ReminderRef>> result;
    if (!deliverNoReminders)
        result = reminders;
    platform::get<platform::Scheduler>().background([completion, result] { completion(result, true); });
}

platform::EventRef FakeEventStore::addEvent(const QString& title, const QDateTime& start, const QDateTime& end)
{
    auto event = std::make_shared<platform::Event>();
    event->eventIdentifier = title;
    event->title = title;
    event->startDate = start.toUTC();
    event->endDate = end.toUTC();
    event->calendar = calendars(EntityType::event).first();
    events.append(event);
    return event;
}

platform::ReminderRef FakeEventStore::addReminder(const QString& title, std::optional<platform::DateComponents> due,
    bool completed)
{
    auto reminder = std::make_shared<platform::Reminder>();
    reminder->calendarItemIdentifier = title;
    reminder->title = title;
    reminder->isCompleted = completed;
    reminder->dueDateComponents = std::move(due);
    reminder->calendar = calendars(EntityType::reminder).first();
    reminders.append(reminder);
    return reminder;
}

void FakeEventStore::changeElsewhere(EntityType type)
{
    notifyChange(type);
}
