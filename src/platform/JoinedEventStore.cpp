/*
 * Presents a folder-backed event store and a service-backed event store as one, sending each query
 * only to the stores whose calendars it names. Calendars are split by pointer identity against the
 * service's own list, and anything not found there goes to the folder. An asynchronous fetch
 * shares one Gathering between both stores' callbacks, with index 0 for the folder and 1 for the
 * service. The Gathering merges each store's latest part and reports the final flag once both have
 * finished. Change handlers registered in the constructor under this object are dropped in the
 * destructor.
 */
#include "platform/JoinedEventStore.h"

#include <QSet>

#include <array>

namespace platform {

namespace {

// The parts of one query as they come in. Each store answers in parts of its
// own, each with all it found so far; the caller gets the stores' latest
// parts together, the last time once both stores are done.
template <class List>
struct Gathering {
    using Completion = std::function<void(std::optional<List>, bool)>;
    explicit Gathering(Completion completion) : completion(std::move(completion)) {}

    // Each part replaces the store's previous one, since it already holds everything that store
    // found so far, and the caller gets both latest parts joined, folder first. Example: folder
    // sends [a] not last, caller gets [a], false; service sends [b] last, caller gets [a,b],
    // false; folder sends [a] last, caller gets [a,b], true.
    void answer(int store, std::optional<List> found, bool last)
    {
        // Held while the caller runs, so its runs never overlap and come in order.
        std::lock_guard lock(mutex);
        // Anything a store sends after its last part is dropped, so once both are done the
        // completion never runs again.
        if (done[store])
            return;
        // A part that adds nothing is not worth an answer of its own: the
        // caller keeps what it shows until there is something new or the end.
        const bool adds = found && !found->isEmpty();
        parts[store] = std::move(found);
        done[store] = last;
        // The end is reported only when both stores have sent their last part, whichever finishes
        // first.
        const bool end = done[0] && done[1];
        if (!adds && !end)
            return;
        // The joined result stays absent only when no store has a present part, so an empty but
        // present list is passed on as empty rather than absent.
        std::optional<List> all;
        for (const auto& part : parts) {
            if (!part)
                continue;
            if (!all)
                all.emplace();
            all->append(*part);
        }
        completion(std::move(all), end);
    }

    std::mutex mutex;
    Completion completion;
    // Index 0 is the folder store and 1 the service store, as numbered by fetchEvents and
    // fetchReminders.
    std::array<std::optional<List>, 2> parts;
    std::array<bool, 2> done{false, false};
};

} // namespace

// Both stores report changes through this object's notifyChange, registered with this as the key
// that the destructor uses to remove them.
JoinedEventStore::JoinedEventStore(std::shared_ptr<EventStore> folder, std::shared_ptr<EventStore> service)
    : folder_(std::move(folder)), service_(std::move(service))
{
    for (const auto& store : {folder_, service_})
        store->setChangeHandler([this](EntityType type) { notifyChange(type); }, this);
}

// The handlers capture this as a raw pointer, so they must be dropped before the object goes, or a
// store outliving it would call into freed memory.
JoinedEventStore::~JoinedEventStore()
{
    for (const auto& store : {folder_, service_})
        store->dropChangeHandler(this);
}

// Full access from the service wins outright; otherwise the folder's status is reported as it is.
// Example: service denied, folder fullAccess gives fullAccess.
AuthorizationStatus JoinedEventStore::authorizationStatus(EntityType type) const
{
    if (service_->authorizationStatus(type) == AuthorizationStatus::fullAccess)
        return AuthorizationStatus::fullAccess;
    return folder_->authorizationStatus(type);
}

void JoinedEventStore::requestAccess(EntityType type, AccessCompletion completion)
{
    // Only the folder store is asked. A refusal becomes a grant with no error when the service
    // already has full access, and the service pointer is captured by value so the callback does
    // not need this object.
    folder_->requestAccess(type, [service = service_, type, completion](bool granted, std::optional<QString> error) {
        if (!granted && service->authorizationStatus(type) == AuthorizationStatus::fullAccess)
            completion(true, std::nullopt);
        else
            completion(granted, std::move(error));
    });
}

QList<CalendarRef> JoinedEventStore::calendars(EntityType type)
{
    // Folder calendars come first; nothing removes duplicates.
    return folder_->calendars(type) + service_->calendars(type);
}

std::pair<QList<CalendarRef>, QList<CalendarRef>> JoinedEventStore::split(EntityType type,
    const QList<CalendarRef>& calendars)
{
    // Membership is by Calendar pointer, so a calendar that is not the same instance as one the
    // service lists goes to the folder side.
    QSet<const Calendar*> theService;
    for (const auto& calendar : service_->calendars(type))
        theService.insert(calendar.get());
    std::pair<QList<CalendarRef>, QList<CalendarRef>> parts;
    for (const auto& calendar : calendars)
        (theService.contains(calendar.get()) ? parts.second : parts.first).append(calendar);
    return parts;
}

QList<EventRef> JoinedEventStore::eventsMatching(const EventPredicate& predicate)
{
    // A store whose share is empty is not asked at all, so a predicate naming no calendars yields
    // an empty list.
    const auto [folder, service] = split(EntityType::event, predicate.calendars);
    QList<EventRef> found;
    if (!folder.isEmpty())
        found = folder_->eventsMatching(predicateForEvents(predicate.startDate, predicate.endDate, folder));
    if (!service.isEmpty())
        found += service_->eventsMatching(predicateForEvents(predicate.startDate, predicate.endDate, service));
    return found;
}

void JoinedEventStore::fetchEvents(const EventPredicate& predicate, EventsCompletion completion)
{
    const auto [folder, service] = split(EntityType::event, predicate.calendars);
    // The event completion takes a plain list, so an absent result becomes an empty one.
    auto gathering = std::make_shared<Gathering<QList<EventRef>>>(
        [completion](std::optional<QList<EventRef>> found, bool last) { completion(found.value_or(QList<EventRef>()), last); });
    const std::array<std::pair<std::shared_ptr<EventStore>, QList<CalendarRef>>, 2> parts{
        {{folder_, folder}, {service_, service}}};
    // A store none of whose calendars is asked for answers nothing, at once.
    for (int i = 0; i < 2; ++i) {
        if (parts[i].second.isEmpty())
            gathering->answer(i, QList<EventRef>(), true);
    }
    // Idle stores are marked done before any fetch starts, so the other store's last part already
    // ends the query; when both are idle, the second of these answers delivers an empty, final
    // result at once.
    for (int i = 0; i < 2; ++i) {
        if (parts[i].second.isEmpty())
            continue;
        // Each callback holds the gathering by shared_ptr, which keeps it alive until the last
        // store releases its callback.
        parts[i].first->fetchEvents(predicateForEvents(predicate.startDate, predicate.endDate, parts[i].second),
            [gathering, i](QList<EventRef> found, bool last) { gathering->answer(i, std::move(found), last); });
    }
}

void JoinedEventStore::fetchReminders(const ReminderPredicate& predicate, RemindersCompletion completion)
{
    auto gathering = std::make_shared<Gathering<QList<ReminderRef>>>(std::move(completion));
    // Without calendars in the predicate, both stores get it unchanged.
    std::array<ReminderPredicate, 2> parts{predicate, predicate};
    if (predicate.calendars) {
        const auto [folder, service] = split(EntityType::reminder, *predicate.calendars);
        // With calendars, each store gets a predicate for its own share, even an empty one; unlike
        // fetchEvents, both stores are always asked and absent results pass through unchanged.
        parts = {predicateForReminders(folder), predicateForReminders(service)};
    }
    const std::array<std::shared_ptr<EventStore>, 2> stores{folder_, service_};
    for (int i = 0; i < 2; ++i) {
        stores[i]->fetchReminders(parts[i], [gathering, i](std::optional<QList<ReminderRef>> found, bool last) {
            gathering->answer(i, std::move(found), last);
        });
    }
}

} // namespace platform
