#pragma once

#include "platform/EventStore.h"

#include <memory>
#include <mutex>

namespace platform {

// Calendars and task lists as iCalendar files in the layout that command-line
// calendar tools share: one folder per calendar below the root, one .ics file
// per item, optional "color" (#RRGGBB) and "displayname" files per folder.
// Read only: nothing here writes or deletes a calendar file.
class VdirEventStore : public EventStore {
public:
    // An empty root means $XDG_DATA_HOME/calendars, read at each call.
    explicit VdirEventStore(QString root = {});
    ~VdirEventStore() override;

    // Granted when the root folder can be read, not yet asked when it does not
    // exist, denied otherwise; the same for events and reminders.
    AuthorizationStatus authorizationStatus(EntityType type) const override;
    // Creates a missing root folder, then answers whether it can be read.
    void requestAccess(EntityType type, AccessCompletion completion) override;
    QList<CalendarRef> calendars(EntityType type) override;
    QList<EventRef> eventsMatching(const EventPredicate& predicate) override;
    void fetchReminders(const ReminderPredicate& predicate, RemindersCompletion completion) override;

    QString rootPath() const;

private:
    struct Index;

    QString root_;
    // Parsed files, kept until they change on disk; queries take turns on it.
    std::mutex mutex_;
    std::unique_ptr<Index> index_;
};

} // namespace platform
