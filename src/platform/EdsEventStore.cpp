#include "platform/EdsEventStore.h"

#include "platform/HandOver.h"
#include "platform/IcalItemFile.h"
#include "platform/Log.h"
#include "platform/ProcessEnd.h"
#include "platform/Scheduler.h"
#include "platform/WorkerThread.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <libecal/libecal.h>
#include <libical/ical.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <thread>

namespace platform {

namespace {

const QColor defaultColor(0x34, 0x78, 0xF6);
const char* const kRegistryName = "org.gnome.evolution.dataserver.Sources5";
// Zones one calendar may ask the service for; a calendar naming more zones
// than any place has reads the rest as local time.
constexpr int kMaxZoneFetches = 500;
// A calendar whose backend died is opened again after this.
constexpr double kReopenDelay = 2;

QString messageOf(const GError* error)
{
    return error && error->message ? QString::fromUtf8(error->message) : QStringLiteral("unknown error");
}

bool isCancelled(const GError* error)
{
    return error && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
}

// A counted reference to a GObject.
template <class T>
class GRef {
public:
    GRef() = default;
    static GRef take(T* object)
    {
        GRef r;
        r.object_ = object;
        return r;
    }
    static GRef ref(T* object) { return take(object ? static_cast<T*>(g_object_ref(object)) : nullptr); }
    GRef(const GRef& other) : object_(other.object_ ? static_cast<T*>(g_object_ref(other.object_)) : nullptr) {}
    GRef(GRef&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    GRef& operator=(GRef other) noexcept
    {
        std::swap(object_, other.object_);
        return *this;
    }
    ~GRef()
    {
        if (object_)
            g_object_unref(object_);
    }
    T* get() const { return object_; }
    explicit operator bool() const { return object_ != nullptr; }

private:
    T* object_ = nullptr;
};

struct ErrorHolder {
    GError* error = nullptr;
    ~ErrorHolder()
    {
        if (error)
            g_error_free(error);
    }
    GError** out() { return &error; }
};

// Async calls of GLib take a C callback; this one runs a std::function once.
using Ready = std::function<void(GObject* source, GAsyncResult* result)>;

void readyTrampoline(GObject* source, GAsyncResult* result, gpointer data)
{
    std::unique_ptr<Ready> ready(static_cast<Ready*>(data));
    (*ready)(source, result);
}

gpointer wrap(Ready ready)
{
    return new Ready(std::move(ready));
}

std::optional<QColor> colorFrom(const char* text)
{
    static const QRegularExpression pattern(QStringLiteral("^#[0-9A-Fa-f]{6}$"));
    const QString color = QString::fromUtf8(text ? text : "").trimmed();
    if (!pattern.match(color).hasMatch())
        return std::nullopt;
    return QColor(color);
}

icalcomponent* nativeOf(ICalComponent* component)
{
    return component ? static_cast<icalcomponent*>(i_cal_object_get_native(I_CAL_OBJECT(component))) : nullptr;
}

// One stored component of a calendar as text, with what keys it.
struct Component {
    QString uid;
    QString rid; // empty for the item itself, else the occurrence it changes
    QByteArray text;
    QSet<QString> zones; // the TZIDs its values name
};

std::optional<Component> componentOf(icalcomponent* component, EntityType type)
{
    const icalcomponent_kind kind = type == EntityType::event ? ICAL_VEVENT_COMPONENT : ICAL_VTODO_COMPONENT;
    if (!component || icalcomponent_isa(component) != kind)
        return std::nullopt;
    Component out;
    const char* uid = icalcomponent_get_uid(component);
    out.uid = QString::fromUtf8(uid ? uid : "");
    if (icalproperty* rid = icalcomponent_get_first_property(component, ICAL_RECURRENCEID_PROPERTY)) {
        if (const char* value = icalproperty_get_value_as_string(rid))
            out.rid = QString::fromUtf8(value);
    }
    for (icalproperty* p = icalcomponent_get_first_property(component, ICAL_ANY_PROPERTY); p;
         p = icalcomponent_get_next_property(component, ICAL_ANY_PROPERTY)) {
        if (icalparameter* tzid = icalproperty_get_first_parameter(p, ICAL_TZID_PARAMETER)) {
            if (const char* name = icalparameter_get_tzid(tzid); name && *name)
                out.zones.insert(QString::fromUtf8(name));
        }
    }
    char* text = icalcomponent_as_ical_string_r(component);
    out.text = QByteArray(text ? text : "");
    free(text);
    return out;
}

// The components of one UID as the text of one calendar file, with the zones
// they name that the service defined.
QByteArray fileOf(const QList<Component>& components, const QHash<QString, QByteArray>& zones)
{
    QByteArray text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//zorim//calendar service//EN\r\n";
    QSet<QString> named;
    for (const Component& component : components)
        named.unite(component.zones);
    for (const QString& tzid : std::as_const(named))
        text += zones.value(tzid);
    for (const Component& component : components)
        text += component.text;
    return text + "END:VCALENDAR\r\n";
}

} // namespace

// ---- the worker

// Everything that talks to the service lives on the worker's thread. Each
// calendar is mirrored as the service's own applications see it: a view of
// all its items (the open ones of a task list) fills the mirror and then
// reports every change. Its items are read by the reader of calendar files,
// one file per UID, so a day's query never asks the service, never waits for
// it, and expands repeating events on the same budget as the folder's. The
// reading happens on the worker queue, never on this thread, which only
// applies what was read.
class EdsEventStore::Worker : public std::enable_shared_from_this<Worker> {
public:
    enum class State { connecting, answered, absent };

    explicit Worker(std::shared_ptr<Scheduler> scheduler) : scheduler_(std::move(scheduler))
    {
        context_ = g_main_context_new();
        loop_ = g_main_loop_new(context_, FALSE);
        cancellable_ = g_cancellable_new();
    }

    ~Worker()
    {
        g_object_unref(cancellable_);
        g_main_loop_unref(loop_);
        g_main_context_unref(context_);
    }

    void start(std::function<void(EntityType)> notify)
    {
        {
            std::lock_guard lock(notifyMutex_);
            notify_ = std::move(notify);
        }
        thread_ = std::thread([self = shared_from_this()] { self->run(); });
    }

    // Ends the thread. Nothing on it waits for the service, so it ends at
    // once; should it not, it is left to end on its own.
    void stop()
    {
        {
            std::lock_guard lock(notifyMutex_);
            notify_ = {};
        }
        post([self = shared_from_this()] {
            self->teardown();
            g_main_loop_quit(self->loop_);
        });
        std::unique_lock lock(doneMutex_);
        const bool done = doneChanged_.wait_for(lock, kWorkerStopWait, [this] { return done_; });
        lock.unlock();
        if (done) {
            thread_.join();
        } else {
            thread_.detach();
            leaveWorkerRunning(QStringLiteral("EventStore: The calendar service's thread is still busy; it ends on its own"));
        }
    }

    State state() const { return state_; }

    QList<CalendarRef> calendars(EntityType type) const
    {
        QList<CalendarRef> list;
        for (const auto& mirror : mirrors(type))
            list.append(mirror->calendar);
        return list;
    }

    QList<EventRef> eventsMatching(const EventPredicate& predicate)
    {
        QSet<QString> wanted;
        for (const auto& calendar : predicate.calendars) {
            if (calendar)
                wanted.insert(calendar->calendarIdentifier);
        }
        QList<EventRef> found;
        IcalItemFile::QueryBudget budget;
        const int most = budget.occurrences;
        const auto chosen = mirrors(EntityType::event, wanted);
        for (const auto& mirror : chosen) {
            for (const auto& item : mirror->items)
                item.file->appendSingleEvents(predicate.startDate, predicate.endDate, mirror->calendar, found, budget);
        }
        for (const auto& mirror : chosen) {
            for (const auto& item : mirror->items) {
                QStringList warnings;
                item.file->appendRepeatingEvents(predicate.startDate, predicate.endDate, mirror->calendar, found, warnings, budget);
                for (const QString& warning : std::as_const(warnings))
                    log(QStringLiteral("EventStore: %1/%2: %3").arg(mirror->calendar->title, item.uid, warning));
            }
        }
        reportLimit(reportedFull_, budget.full,
            QStringLiteral("EventStore: more than %1 events in one query, the rest left out").arg(most));
        reportLimit(reportedOutOfSteps_, budget.outOfSteps,
            QStringLiteral("EventStore: too many repeating events in one query, some cut short"));
        return found;
    }

    std::optional<QList<ReminderRef>> reminders(const ReminderPredicate& predicate)
    {
        if (state_ != State::answered)
            return std::nullopt;
        std::optional<QSet<QString>> wanted;
        if (predicate.calendars) {
            wanted.emplace();
            for (const auto& calendar : *predicate.calendars) {
                if (calendar)
                    wanted->insert(calendar->calendarIdentifier);
            }
        }
        QList<ReminderRef> found;
        for (const auto& mirror : mirrors(EntityType::reminder, wanted)) {
            for (const auto& item : mirror->items)
                item.file->appendReminders(mirror->calendar, found);
        }
        return found;
    }

    // Always queued, also from the worker's own thread (where invoking the
    // context would run the task at once), so a burst makes one pass.
    void post(std::function<void()> task)
    {
        GSource* idle = g_idle_source_new();
        g_source_set_priority(idle, G_PRIORITY_DEFAULT);
        g_source_set_callback(
            idle,
            [](gpointer data) -> gboolean {
                (*static_cast<HandOver*>(data))();
                return G_SOURCE_REMOVE;
            },
            new HandOver(std::move(task)), [](gpointer data) { delete static_cast<HandOver*>(data); });
        g_source_attach(idle, context_);
        g_source_unref(idle);
    }

private:
    struct Item {
        QString uid;
        std::shared_ptr<const IcalItemFile> file;
    };
    // What queries read of one calendar: replaced whole on every change.
    struct Mirror {
        EntityType type = EntityType::event;
        CalendarRef calendar;
        std::vector<Item> items;
    };
    using MirrorRef = std::shared_ptr<const Mirror>;

    // One calendar or task list of the service, on the worker's thread.
    struct Source {
        QString uid;
        EntityType type = EntityType::event;
        GRef<ESource> source;
        CalendarRef calendar;
        GRef<ECalClient> client;
        GRef<ECalClientView> view;
        quint64 generation = 0;      // advances whenever the client goes; late answers for an older one are dropped
        bool opening = false;
        bool alive = true;
        bool reading = false;        // the view's first filling is in and being read
        bool ready = false;          // and has been read
        std::optional<QString> failure;
        // While the view fills: every component, by UID and occurrence.
        std::map<QString, std::map<QString, Component>> filling;
        // UIDs changed while the filling is read, asked for again afterwards.
        QSet<QString> changedWhileReading;
        // Once read: each UID's file, and which UIDs hold changed occurrences.
        std::map<QString, Item> items;
        QSet<QString> withOccurrences;
        // Changed UIDs waiting to be read afresh (no text: gone), and whether
        // a batch of them is being read.
        std::map<QString, QByteArray> changes;
        bool readingChanges = false;
        // The latest read of each UID still waiting for its zones: an older
        // one that gets its zones later must not bring back what it replaced.
        QHash<QString, quint64> latestRead;
        quint64 reads = 0;
        QHash<QString, QByteArray> zones; // VTIMEZONE texts by TZID; empty when the service has none
        QHash<QString, std::vector<std::function<void()>>> zoneWaiters;
        bool dirty = false;
    };
    using SourceRef = std::shared_ptr<Source>;

    void run()
    {
        g_main_context_push_thread_default(context_);
        begin();
        g_main_loop_run(loop_);
        g_main_context_pop_thread_default(context_);
        std::lock_guard lock(doneMutex_);
        done_ = true;
        doneChanged_.notify_all();
    }

    void notify(EntityType type)
    {
        std::lock_guard lock(notifyMutex_);
        if (notify_)
            notify_(type);
    }

    // The mirrors of the type that can be read, by title; those named, when asked.
    std::vector<MirrorRef> mirrors(EntityType type, const std::optional<QSet<QString>>& wanted = std::nullopt) const
    {
        std::vector<MirrorRef> out;
        {
            std::lock_guard lock(mirrorMutex_);
            for (const auto& [uid, mirror] : mirrors_) {
                if (mirror->type == type && (!wanted || wanted->contains(uid)))
                    out.push_back(mirror);
            }
        }
        std::sort(out.begin(), out.end(), [](const MirrorRef& a, const MirrorRef& b) {
            return a->calendar->title == b->calendar->title
                ? a->calendar->calendarIdentifier < b->calendar->calendarIdentifier
                : a->calendar->title < b->calendar->title;
        });
        return out;
    }

    void absent(const QString& why)
    {
        log(QStringLiteral("EventStore: The calendar service is not available (%1); only the calendars folder is read")
                .arg(why));
        state_ = State::absent;
    }

    // ---- bringing the service up: the bus, the registry's process, the
    // registry. Each step answers asynchronously, so this thread never waits.

    void begin()
    {
        g_bus_get(G_BUS_TYPE_SESSION, cancellable_, readyTrampoline, wrap([self = shared_from_this()](GObject*, GAsyncResult* result) {
            ErrorHolder error;
            GDBusConnection* bus = g_bus_get_finish(result, error.out());
            if (!bus) {
                if (!isCancelled(error.error))
                    self->absent(messageOf(error.error));
                return;
            }
            // Losing the session bus must not end the application.
            g_dbus_connection_set_exit_on_close(bus, FALSE);
            self->bus_ = GRef<GDBusConnection>::take(bus);
            self->startRegistry();
        }));
    }

    // Asking the bus to start the registry tells at once whether there is one:
    // without it the registry's client would answer as if the service had no
    // calendars.
    void startRegistry()
    {
        g_dbus_connection_call(bus_.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
            "StartServiceByName", g_variant_new("(su)", kRegistryName, 0u), G_VARIANT_TYPE("(u)"),
            G_DBUS_CALL_FLAGS_NONE, -1, cancellable_, readyTrampoline,
            wrap([self = shared_from_this()](GObject* source, GAsyncResult* result) {
                ErrorHolder error;
                GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, error.out());
                if (!reply) {
                    if (!isCancelled(error.error))
                        self->absent(messageOf(error.error));
                    return;
                }
                g_variant_unref(reply);
                e_source_registry_new(self->cancellable_, readyTrampoline,
                    wrap([self](GObject*, GAsyncResult* result) { self->registryReady(result); }));
            }));
    }

    void registryReady(GAsyncResult* result)
    {
        ErrorHolder error;
        ESourceRegistry* registry = e_source_registry_new_finish(result, error.out());
        if (!registry) {
            if (!isCancelled(error.error))
                absent(messageOf(error.error));
            return;
        }
        registry_ = GRef<ESourceRegistry>::take(registry);
        for (const char* signal : {"source-added", "source-removed", "source-changed", "source-enabled", "source-disabled"})
            g_signal_connect(registry, signal, G_CALLBACK(&Worker::onRegistrySignal), this);
        state_ = State::answered;
        notify(EntityType::event);
        notify(EntityType::reminder);
        syncSources();
    }

    static void onRegistrySignal(ESourceRegistry*, ESource*, gpointer data)
    {
        auto* self = static_cast<Worker*>(data);
        // The registry emits on the context it was made for, which need not be
        // this worker's: the flag is shared with the worker's thread.
        if (self->syncQueued_.exchange(true))
            return;
        // A change of several sources comes as several signals: one pass for all.
        self->post([self = self->shared_from_this()] {
            self->syncQueued_ = false;
            self->syncSources();
        });
    }

    // ---- the calendars

    static CalendarRef calendarOf(ESource* source, const char* extension, const CalendarRef& known)
    {
        Calendar wanted;
        wanted.calendarIdentifier = QString::fromUtf8(e_source_get_uid(source));
        gchar* name = e_source_dup_display_name(source);
        wanted.title = QString::fromUtf8(name ? name : "");
        g_free(name);
        if (wanted.title.isEmpty())
            wanted.title = wanted.calendarIdentifier;
        wanted.color = defaultColor;
        if (e_source_has_extension(source, extension)) {
            auto* selectable = static_cast<ESourceSelectable*>(e_source_get_extension(source, extension));
            gchar* color = e_source_selectable_dup_color(selectable);
            if (const auto parsed = colorFrom(color))
                wanted.color = *parsed;
            g_free(color);
        }
        // The same object while nothing changes, so views can keep comparing calendars.
        if (known && known->title == wanted.title && known->color == wanted.color)
            return known;
        return std::make_shared<const Calendar>(wanted);
    }

    void syncSources()
    {
        if (!registry_)
            return;
        QSet<QString> present;
        for (const auto type : {EntityType::event, EntityType::reminder}) {
            const char* extension = type == EntityType::event ? E_SOURCE_EXTENSION_CALENDAR : E_SOURCE_EXTENSION_TASK_LIST;
            GList* enabled = e_source_registry_list_enabled(registry_.get(), extension);
            for (GList* it = enabled; it; it = it->next) {
                auto* source = static_cast<ESource*>(it->data);
                const QString uid = QString::fromUtf8(e_source_get_uid(source));
                if (present.contains(uid))
                    continue;
                present.insert(uid);
                auto found = sources_.find(uid);
                if (found == sources_.end()) {
                    auto record = std::make_shared<Source>();
                    record->uid = uid;
                    record->type = type;
                    record->source = GRef<ESource>::ref(source);
                    record->calendar = calendarOf(source, extension, nullptr);
                    sources_.emplace(uid, record);
                    open(record);
                    continue;
                }
                const SourceRef& record = found->second;
                const CalendarRef calendar = calendarOf(source, extension, record->calendar);
                if (calendar != record->calendar) {
                    record->calendar = calendar;
                    changed(record);
                }
                // A calendar that did not open is tried again when it changes.
                if (!record->client && !record->opening)
                    open(record);
            }
            g_list_free_full(enabled, g_object_unref);
        }
        for (auto it = sources_.begin(); it != sources_.end();) {
            if (present.contains(it->first)) {
                ++it;
                continue;
            }
            const SourceRef record = it->second;
            it = sources_.erase(it);
            record->alive = false;
            close(*record);
            changed(record);
        }
    }

    // The client and its view go, and the mirror with them.
    void close(Source& source)
    {
        ++source.generation;
        // Letting the view go tells the service without waiting for it.
        if (source.view)
            g_signal_handlers_disconnect_by_data(source.view.get(), this);
        if (source.client)
            g_signal_handlers_disconnect_by_data(source.client.get(), this);
        source.view = {};
        source.client = {};
        source.ready = false;
        source.reading = false;
        source.filling.clear();
        source.changedWhileReading.clear();
        source.items.clear();
        source.withOccurrences.clear();
        source.changes.clear();
        source.readingChanges = false;
        source.latestRead.clear();
        source.zoneWaiters.clear();
    }

    // Each calendar opens on its own, so a slow one (a remote account, a
    // backend that waits for another service) holds up none of the others.
    // Nothing waits for a remote store to connect: its backend answers from
    // what it keeps locally meanwhile, as it does when offline.
    void open(const SourceRef& source)
    {
        source->opening = true;
        const auto type = source->type == EntityType::event ? E_CAL_CLIENT_SOURCE_TYPE_EVENTS : E_CAL_CLIENT_SOURCE_TYPE_TASKS;
        e_cal_client_connect(source->source.get(), type, static_cast<guint32>(-1), cancellable_, readyTrampoline,
            wrap([self = shared_from_this(), source](GObject*, GAsyncResult* result) {
                source->opening = false;
                ErrorHolder error;
                EClient* client = e_cal_client_connect_finish(result, error.out());
                if (!client) {
                    if (!isCancelled(error.error) && source->alive) {
                        const QString why = messageOf(error.error);
                        if (source->failure != why)
                            log(QStringLiteral("EventStore: Skipped calendar \"%1\": %2").arg(source->calendar->title, why));
                        source->failure = why;
                    }
                    return;
                }
                if (!source->alive) {
                    g_object_unref(client);
                    return;
                }
                source->failure.reset();
                source->client = GRef<ECalClient>::take(E_CAL_CLIENT(client));
                g_signal_connect(client, "backend-died", G_CALLBACK(&Worker::onBackendDied), self.get());
                self->watch(source);
            }));
    }

    SourceRef sourceWith(ECalClient* client) const
    {
        for (const auto& [uid, source] : sources_) {
            if (client && source->client.get() == client)
                return source;
        }
        return nullptr;
    }

    SourceRef sourceWith(ECalClientView* view) const
    {
        for (const auto& [uid, source] : sources_) {
            if (view && source->view.get() == view)
                return source;
        }
        return nullptr;
    }

    static void onBackendDied(EClient* client, gpointer data)
    {
        auto* self = static_cast<Worker*>(data);
        const SourceRef source = self->sourceWith(E_CAL_CLIENT(client));
        // The process cut its connection on its way out.
        if (!source || sessionLeft())
            return;
        log(QStringLiteral("EventStore: The calendar service closed \"%1\"; opening it again").arg(source->calendar->title));
        self->close(*source);
        self->changed(source);
        self->scheduler_->after(kReopenDelay, [weak = std::weak_ptr<Worker>(self->shared_from_this()), source] {
            if (const auto worker = weak.lock()) {
                worker->post([worker, source] {
                    if (source->alive && !source->client && !source->opening)
                        worker->open(source);
                });
            }
        });
    }

    // A view of every item of a calendar, or every open item of a task list:
    // it hands over all of them once, then each change. Its expression names
    // no time range, so the service never expands a repeating event for it.
    void watch(const SourceRef& source)
    {
        const char* expression = source->type == EntityType::event ? "#t" : "(not (is-completed?))";
        const quint64 generation = source->generation;
        e_cal_client_get_view(source->client.get(), expression, cancellable_, readyTrampoline,
            wrap([self = shared_from_this(), source, generation](GObject* client, GAsyncResult* result) {
                ErrorHolder error;
                ECalClientView* view = nullptr;
                if (!e_cal_client_get_view_finish(E_CAL_CLIENT(client), result, &view, error.out()) || !view) {
                    if (!isCancelled(error.error) && source->alive)
                        log(QStringLiteral("EventStore: Skipped calendar \"%1\": %2")
                                .arg(source->calendar->title, messageOf(error.error)));
                    return;
                }
                if (!source->alive || source->generation != generation) {
                    g_object_unref(view);
                    return;
                }
                source->view = GRef<ECalClientView>::take(view);
                g_signal_connect(view, "objects-added", G_CALLBACK(&Worker::onObjectsChanged), self.get());
                g_signal_connect(view, "objects-modified", G_CALLBACK(&Worker::onObjectsChanged), self.get());
                g_signal_connect(view, "objects-removed", G_CALLBACK(&Worker::onObjectsRemoved), self.get());
                g_signal_connect(view, "complete", G_CALLBACK(&Worker::onComplete), self.get());
                ErrorHolder started;
                e_cal_client_view_start(view, started.out());
                if (started.error) {
                    log(QStringLiteral("EventStore: Skipped calendar \"%1\": %2")
                            .arg(source->calendar->title, messageOf(started.error)));
                    self->close(*source);
                }
            }));
    }

    static void onObjectsChanged(ECalClientView* view, const GSList* objects, gpointer data)
    {
        auto* self = static_cast<Worker*>(data);
        const SourceRef source = self->sourceWith(view);
        if (!source)
            return;
        QSet<QString> touched;
        for (const GSList* it = objects; it; it = it->next) {
            auto component = componentOf(nativeOf(static_cast<ICalComponent*>(it->data)), source->type);
            if (!component)
                continue;
            if (source->reading) {
                source->changedWhileReading.insert(component->uid);
                continue;
            }
            if (!source->ready) {
                source->filling[component->uid][component->rid] = std::move(*component);
                continue;
            }
            // A change of one occurrence, or of an item with changed occurrences,
            // is read with all the UID's components; any other item alone.
            if (component->rid.isEmpty() && !source->withOccurrences.contains(component->uid)) {
                const QString uid = component->uid;
                self->read(source, uid, {std::move(*component)});
            } else {
                touched.insert(component->uid);
            }
        }
        for (const QString& uid : std::as_const(touched))
            self->refetch(source, uid);
    }

    static void onObjectsRemoved(ECalClientView* view, const GSList* ids, gpointer data)
    {
        auto* self = static_cast<Worker*>(data);
        const SourceRef source = self->sourceWith(view);
        if (!source)
            return;
        QSet<QString> touched;
        for (const GSList* it = ids; it; it = it->next) {
            auto* id = static_cast<ECalComponentId*>(it->data);
            const QString uid = QString::fromUtf8(e_cal_component_id_get_uid(id));
            const char* rid = e_cal_component_id_get_rid(id);
            if (source->reading) {
                source->changedWhileReading.insert(uid);
                continue;
            }
            if (!source->ready) {
                if (rid && *rid)
                    source->filling[uid].erase(QString::fromUtf8(rid));
                else
                    source->filling.erase(uid);
                continue;
            }
            if (rid && *rid)
                touched.insert(uid);
            else
                self->read(source, uid, {});
        }
        for (const QString& uid : std::as_const(touched))
            self->refetch(source, uid);
    }

    // The view's first filling is in: read every item, off this thread, so a
    // calendar of tens of thousands of items holds up no other.
    static void onComplete(ECalClientView* view, const GError* error, gpointer data)
    {
        auto* self = static_cast<Worker*>(data);
        const SourceRef source = self->sourceWith(view);
        if (!source || source->ready || source->reading)
            return;
        source->reading = true;
        if (error)
            log(QStringLiteral("EventStore: \"%1\" listed its items with an error: %2")
                    .arg(source->calendar->title, messageOf(error)));
        QSet<QString> zones;
        for (const auto& [uid, components] : source->filling) {
            for (const auto& [rid, component] : components)
                zones.unite(component.zones);
        }
        const quint64 generation = source->generation;
        self->withZones(source, zones, [self = self->shared_from_this(), source, generation] {
            if (source->generation != generation)
                return;
            struct Job {
                QString uid;
                QByteArray text;
                bool withOccurrences;
            };
            std::vector<Job> jobs;
            jobs.reserve(source->filling.size());
            for (auto& [uid, components] : source->filling) {
                QList<Component> list;
                for (auto& [rid, component] : components)
                    list.append(std::move(component));
                if (!list.isEmpty())
                    jobs.push_back({uid, fileOf(list, source->zones), list.size() > 1 || !list.first().rid.isEmpty()});
            }
            source->filling.clear();
            const QString title = source->calendar->title;
            self->scheduler_->background([self, source, generation, jobs = std::move(jobs), title] {
                auto items = std::make_shared<std::vector<std::pair<Item, bool>>>();
                items->reserve(jobs.size());
                for (const Job& job : jobs) {
                    if (auto file = parse(title, job.uid, job.text))
                        items->push_back({Item{job.uid, std::move(file)}, job.withOccurrences});
                }
                self->post([self, source, generation, items] {
                    if (source->generation != generation || !source->alive)
                        return;
                    for (auto& [item, withOccurrences] : *items) {
                        if (withOccurrences)
                            source->withOccurrences.insert(item.uid);
                        source->items.insert_or_assign(item.uid, std::move(item));
                    }
                    source->reading = false;
                    source->ready = true;
                    self->changed(source);
                    const QSet<QString> since = std::exchange(source->changedWhileReading, {});
                    for (const QString& uid : since)
                        self->refetch(source, uid);
                });
            });
        });
    }

    // All components of one UID, read afresh: a changed occurrence may have
    // moved to any day, and a series' exceptions must stay with it.
    void refetch(const SourceRef& source, const QString& uid)
    {
        const quint64 generation = source->generation;
        e_cal_client_get_objects_for_uid(source->client.get(), uid.toUtf8().constData(), cancellable_, readyTrampoline,
            wrap([self = shared_from_this(), source, generation, uid](GObject* client, GAsyncResult* result) {
                if (source->generation != generation)
                    return;
                GSList* found = nullptr;
                ErrorHolder error;
                QList<Component> components;
                if (e_cal_client_get_objects_for_uid_finish(E_CAL_CLIENT(client), result, &found, error.out())) {
                    for (GSList* it = found; it; it = it->next) {
                        auto* component = static_cast<ECalComponent*>(it->data);
                        if (auto read = componentOf(nativeOf(e_cal_component_get_icalcomponent(component)), source->type))
                            components.append(std::move(*read));
                    }
                    g_slist_free_full(found, g_object_unref);
                } else if (isCancelled(error.error)) {
                    return;
                }
                // An item the service no longer holds (or no longer shows) is gone.
                self->read(source, uid, components);
            }));
    }

    // One UID's components (none: it is gone) into the mirror, once the zones
    // they name are known.
    void read(const SourceRef& source, const QString& uid, QList<Component> components)
    {
        QSet<QString> zones;
        for (const Component& component : std::as_const(components))
            zones.unite(component.zones);
        const quint64 generation = source->generation;
        const quint64 ticket = ++source->reads;
        source->latestRead.insert(uid, ticket);
        withZones(source, zones, [self = shared_from_this(), source, generation, uid, components, ticket] {
            if (source->generation != generation || !source->ready)
                return;
            if (source->latestRead.value(uid) != ticket)
                return;
            source->latestRead.remove(uid);
            if (!components.isEmpty() && (components.size() > 1 || !components.first().rid.isEmpty()))
                source->withOccurrences.insert(uid);
            else
                source->withOccurrences.remove(uid);
            source->changes.insert_or_assign(uid, components.isEmpty() ? QByteArray() : fileOf(components, source->zones));
            self->readChanges(source);
        });
    }

    // A calendar's changed items are read off this thread, one batch at a
    // time and in the order they came, so however long a calendar's items take
    // to read, the changes of the others go on meanwhile.
    void readChanges(const SourceRef& source)
    {
        if (source->readingChanges || source->changes.empty())
            return;
        source->readingChanges = true;
        auto batch = std::make_shared<std::map<QString, QByteArray>>(std::exchange(source->changes, {}));
        const quint64 generation = source->generation;
        scheduler_->background([self = shared_from_this(), source, generation, batch, title = source->calendar->title] {
            auto files = std::make_shared<std::vector<std::shared_ptr<const IcalItemFile>>>();
            files->reserve(batch->size());
            for (const auto& [uid, text] : *batch)
                files->push_back(text.isEmpty() ? nullptr : parse(title, uid, text));
            self->post([self, source, generation, batch, files] {
                if (source->generation != generation || !source->alive)
                    return;
                source->readingChanges = false;
                size_t i = 0;
                for (const auto& [uid, text] : *batch) {
                    source->items.erase(uid);
                    if (auto& file = (*files)[i++])
                        source->items.insert_or_assign(uid, Item{uid, std::move(file)});
                }
                self->changed(source);
                self->readChanges(source);
            });
        });
    }

    // Runs then() once the service has been asked for every zone named that
    // the system does not know by name.
    void withZones(const SourceRef& source, const QSet<QString>& zones, std::function<void()> then)
    {
        QStringList missing;
        for (const QString& tzid : zones) {
            if (tzid != QLatin1String("UTC") && !source->zones.contains(tzid) && !IcalItemFile::knowsZone(tzid))
                missing.append(tzid);
        }
        if (missing.isEmpty()) {
            then();
            return;
        }
        auto pending = std::make_shared<int>(static_cast<int>(missing.size()));
        auto done = [pending, then = std::move(then)] {
            if (--*pending == 0)
                then();
        };
        for (const QString& tzid : std::as_const(missing)) {
            auto waiting = source->zoneWaiters.find(tzid);
            if (waiting != source->zoneWaiters.end()) {
                waiting->push_back(done);
                continue;
            }
            if (source->zones.size() + source->zoneWaiters.size() >= kMaxZoneFetches) {
                source->zones.insert(tzid, {});
                done();
                continue;
            }
            source->zoneWaiters.insert(tzid, {done});
            const quint64 generation = source->generation;
            e_cal_client_get_timezone(source->client.get(), tzid.toUtf8().constData(), cancellable_, readyTrampoline,
                wrap([source, generation, tzid](GObject* client, GAsyncResult* result) {
                    ICalTimezone* zone = nullptr;
                    ErrorHolder error;
                    QByteArray text;
                    if (e_cal_client_get_timezone_finish(E_CAL_CLIENT(client), result, &zone, error.out()) && zone) {
                        ICalComponent* component = i_cal_timezone_get_component(zone);
                        if (icalcomponent* native = nativeOf(component);
                            native && icalcomponent_isa(native) == ICAL_VTIMEZONE_COMPONENT) {
                            char* raw = icalcomponent_as_ical_string_r(native);
                            text = QByteArray(raw ? raw : "");
                            free(raw);
                        }
                        if (component)
                            g_object_unref(component);
                    }
                    if (isCancelled(error.error) || source->generation != generation)
                        return;
                    source->zones.insert(tzid, text);
                    const auto waiters = source->zoneWaiters.take(tzid);
                    for (const auto& waiter : waiters)
                        waiter();
                }));
        }
    }

    // Read by the same reader as a calendar file of one item.
    static std::shared_ptr<const IcalItemFile> parse(const QString& calendar, const QString& uid, const QByteArray& text)
    {
        auto parsed = IcalItemFile::parse(text, calendar + QLatin1Char('/') + uid);
        for (const QString& warning : std::as_const(parsed.warnings))
            log(QStringLiteral("EventStore: %1/%2: %3").arg(calendar, uid, warning));
        if (!parsed.file) {
            log(QStringLiteral("EventStore: Skipped %1/%2: %3").arg(calendar, uid, parsed.error));
            return nullptr;
        }
        return std::shared_ptr<const IcalItemFile>(std::move(parsed.file));
    }

    // The source's mirror is stale: queries see the new one after this turn,
    // once for a whole burst of changes.
    void changed(const SourceRef& source)
    {
        if (source->dirty)
            return;
        source->dirty = true;
        post([self = shared_from_this(), source] {
            source->dirty = false;
            self->publish(*source);
            self->notify(source->type);
        });
    }

    void publish(const Source& source)
    {
        std::shared_ptr<Mirror> mirror;
        if (source.alive && source.ready) {
            mirror = std::make_shared<Mirror>();
            mirror->type = source.type;
            mirror->calendar = source.calendar;
            mirror->items.reserve(source.items.size());
            for (const auto& [uid, item] : source.items)
                mirror->items.push_back(item);
        }
        std::lock_guard lock(mirrorMutex_);
        if (mirror)
            mirrors_.insert_or_assign(source.uid, mirror);
        else
            mirrors_.erase(source.uid);
    }

    void teardown()
    {
        g_cancellable_cancel(cancellable_);
        for (auto& [uid, source] : sources_) {
            source->alive = false;
            close(*source);
        }
        sources_.clear();
        if (registry_)
            g_signal_handlers_disconnect_by_data(registry_.get(), this);
        registry_ = {};
        // The process's GLib connection to the bus, which the settings store
        // shares: closed with the layer, so that it does not outlast the
        // process's hold on the panel.
        if (bus_) {
            g_dbus_connection_flush_sync(bus_.get(), nullptr, nullptr);
            g_dbus_connection_close_sync(bus_.get(), nullptr, nullptr);
        }
        bus_ = {};
        std::lock_guard lock(mirrorMutex_);
        mirrors_.clear();
    }

    // Logs a line when a query first runs into a limit, and again only after
    // a query that did not.
    static void reportLimit(std::atomic<bool>& reported, bool reached, const QString& line)
    {
        if (!reached)
            reported = false;
        else if (!reported.exchange(true))
            log(line);
    }

    std::shared_ptr<Scheduler> scheduler_;
    GMainContext* context_ = nullptr;
    GMainLoop* loop_ = nullptr;
    GCancellable* cancellable_ = nullptr;
    std::thread thread_;

    std::mutex doneMutex_;
    std::condition_variable doneChanged_;
    bool done_ = false;

    std::mutex notifyMutex_;
    std::function<void(EntityType)> notify_;

    std::atomic<State> state_{State::connecting};
    mutable std::mutex mirrorMutex_;
    std::map<QString, MirrorRef> mirrors_;
    std::atomic<bool> reportedFull_{false};
    std::atomic<bool> reportedOutOfSteps_{false};
    std::atomic<bool> syncQueued_{false};

    // The worker thread's own.
    GRef<GDBusConnection> bus_;
    GRef<ESourceRegistry> registry_;
    std::map<QString, SourceRef> sources_;
};

// ---- the store

EdsEventStore::EdsEventStore(std::shared_ptr<Scheduler> scheduler)
    : scheduler_(scheduler), worker_(std::make_shared<Worker>(std::move(scheduler)))
{
    worker_->start([this](EntityType type) { notifyChange(type); });
}

EdsEventStore::~EdsEventStore()
{
    worker_->stop();
}

AuthorizationStatus EdsEventStore::authorizationStatus(EntityType) const
{
    switch (worker_->state()) {
    case Worker::State::answered:
        return AuthorizationStatus::fullAccess;
    case Worker::State::absent:
        return AuthorizationStatus::restricted;
    case Worker::State::connecting:
        break;
    }
    return AuthorizationStatus::notDetermined;
}

void EdsEventStore::requestAccess(EntityType, AccessCompletion completion)
{
    scheduler_->background([worker = worker_, completion] {
        const bool granted = worker->state() == Worker::State::answered;
        completion(granted, granted ? std::nullopt : std::optional(QStringLiteral("no calendar service")));
    });
}

QList<CalendarRef> EdsEventStore::calendars(EntityType type)
{
    return worker_->calendars(type);
}

QList<EventRef> EdsEventStore::eventsMatching(const EventPredicate& predicate)
{
    if (!predicate.startDate.isValid() || !predicate.endDate.isValid() || predicate.calendars.isEmpty())
        return {};
    return worker_->eventsMatching(predicate);
}

void EdsEventStore::fetchEvents(const EventPredicate& predicate, EventsCompletion completion)
{
    scheduler_->background([worker = worker_, predicate, completion] {
        if (!predicate.startDate.isValid() || !predicate.endDate.isValid() || predicate.calendars.isEmpty())
            completion({}, true);
        else
            completion(worker->eventsMatching(predicate), true);
    });
}

void EdsEventStore::fetchReminders(const ReminderPredicate& predicate, RemindersCompletion completion)
{
    scheduler_->background([worker = worker_, predicate, completion] { completion(worker->reminders(predicate), true); });
}

} // namespace platform
