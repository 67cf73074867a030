#pragma once

#include "platform/EventStore.h"

#include <memory>

namespace platform {

class Scheduler;

// The calendars and task lists of the session's calendar service (Evolution
// Data Server), read through libecal; nothing is ever written to the service.
// A thread of its own with a GLib main context of its own talks to the
// service, so neither its answers nor its change notifications reach the
// toolkit's main thread, and nothing anywhere waits for the service: each
// calendar is kept as the service reports it, comes once it has been read,
// and every change made elsewhere is announced through the change handler.
// Its items pass through the same reader, repeat-rule budget and caps as
// calendar files, on the worker queue, one batch of a calendar at a time.
class EdsEventStore : public EventStore {
public:
    explicit EdsEventStore(std::shared_ptr<Scheduler> scheduler);
    ~EdsEventStore() override;
    EdsEventStore(const EdsEventStore&) = delete;
    EdsEventStore& operator=(const EdsEventStore&) = delete;

    // Granted once the service has answered, not yet decided while it comes
    // up, restricted when there is none. The service asks nobody.
    AuthorizationStatus authorizationStatus(EntityType type) const override;
    void requestAccess(EntityType type, AccessCompletion completion) override;
    // Every enabled calendar (or task list) that has been read, with the name
    // and colour the service gives it.
    QList<CalendarRef> calendars(EntityType type) override;
    QList<EventRef> eventsMatching(const EventPredicate& predicate) override;
    void fetchEvents(const EventPredicate& predicate, EventsCompletion completion) override;
    // The open reminders only, in one part; nothing without the service.
    void fetchReminders(const ReminderPredicate& predicate, RemindersCompletion completion) override;

    class Worker;

private:
    std::shared_ptr<Scheduler> scheduler_;
    std::shared_ptr<Worker> worker_;
};

} // namespace platform
