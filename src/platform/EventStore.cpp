#include "platform/EventStore.h"

#include "platform/Platform.h"
#include "platform/Scheduler.h"
#include "platform/WallClock.h"

namespace platform {

std::optional<QDateTime> DateComponents::date() const
{
    if (!calendar || !year || !month || !day)
        return std::nullopt;
    const QDate day_(*year, *month, *day, *calendar);
    const QTime time(hour.value_or(0), minute.value_or(0), second.value_or(0));
    if (!day_.isValid() || !time.isValid())
        return std::nullopt;
    return instantOfWallClock(day_, time, timeZone);
}

void EventStore::fetchEvents(const EventPredicate& predicate, EventsCompletion completion)
{
    // A store owned by a shared pointer stays alive until its query has run.
    get<Scheduler>().background([this, keep = weak_from_this().lock(), predicate, completion] {
        completion(eventsMatching(predicate), true);
    });
}

void EventStore::setChangeHandler(ChangeHandler handler, const void* owner)
{
    std::lock_guard lock(changeMutex_);
    changeHandler_ = std::move(handler);
    changeOwner_ = owner;
}

void EventStore::dropChangeHandler(const void* owner)
{
    std::lock_guard lock(changeMutex_);
    if (changeOwner_ == owner) {
        changeHandler_ = {};
        changeOwner_ = nullptr;
    }
}

void EventStore::notifyChange(EntityType type) const
{
    std::lock_guard lock(changeMutex_);
    if (changeHandler_)
        changeHandler_(type);
}

} // namespace platform
