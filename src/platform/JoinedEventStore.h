#pragma once

#include "platform/EventStore.h"

#include <memory>

namespace platform {

// Two stores as one: the calendars folder's and the calendar service's. The
// folder's calendars come first; each query goes to the store whose
// calendars it names and answers first with what the faster one found, then
// with both. Access is granted when either grants it; asking for it asks the
// folder's store, which creates the folder.
class JoinedEventStore : public EventStore {
public:
    JoinedEventStore(std::shared_ptr<EventStore> folder, std::shared_ptr<EventStore> service);
    ~JoinedEventStore() override;

    AuthorizationStatus authorizationStatus(EntityType type) const override;
    void requestAccess(EntityType type, AccessCompletion completion) override;
    QList<CalendarRef> calendars(EntityType type) override;
    QList<EventRef> eventsMatching(const EventPredicate& predicate) override;
    void fetchEvents(const EventPredicate& predicate, EventsCompletion completion) override;
    void fetchReminders(const ReminderPredicate& predicate, RemindersCompletion completion) override;

private:
    // The predicate's calendars that belong to the service, and the rest.
    std::pair<QList<CalendarRef>, QList<CalendarRef>> split(EntityType type, const QList<CalendarRef>& calendars);

    std::shared_ptr<EventStore> folder_;
    std::shared_ptr<EventStore> service_;
};

} // namespace platform
