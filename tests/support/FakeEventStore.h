#pragma once

#include "platform/EventStore.h"

#include <QList>

// Calendar data in memory. Access answers and reminder fetches complete
// through the scheduler's background queue, as the real store's do.
class FakeEventStore : public platform::EventStore {
public:
    using EntityType = platform::EntityType;
    using AuthorizationStatus = platform::AuthorizationStatus;

    AuthorizationStatus authorizationStatus(EntityType type) const override;
    // Answers the type's grant flag; a grant also turns the status to full access.
    void requestAccess(EntityType type, AccessCompletion completion) override;
    QList<platform::CalendarRef> calendars(EntityType type) override;
    // The held events that overlap the range, in the order they were added.
    QList<platform::EventRef> eventsMatching(const platform::EventPredicate& predicate) override;
    void fetchReminders(const platform::ReminderPredicate& predicate, RemindersCompletion completion) override;

    // Builders for the held items.
    platform::EventRef addEvent(const QString& title, const QDateTime& start, const QDateTime& end);
    platform::ReminderRef addReminder(const QString& title, std::optional<platform::DateComponents> due,
        bool completed = false);
    // Tells the change handler, as the store does when another application changes its data.
    void changeElsewhere(EntityType type);

    AuthorizationStatus eventStatus = AuthorizationStatus::notDetermined;
    AuthorizationStatus reminderStatus = AuthorizationStatus::notDetermined;
    bool grantEvents = false;
    bool grantReminders = false;
    bool deliverNoReminders = false;

    platform::CalendarRef calendar;
    QList<platform::EventRef> events;
    QList<platform::ReminderRef> reminders;

    QList<EntityType> accessRequests;
    QList<platform::EventPredicate> eventQueries;
    int reminderFetches = 0;
};
