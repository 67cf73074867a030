#include "TestCalendarService.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include <libecal/libecal.h>

#include <csignal>
#include <sys/types.h>

namespace {

const char* const kNames[] = {"org.gnome.evolution.dataserver.Sources5", "org.gnome.evolution.dataserver.Calendar8"};

// The program the desktop's own activation file starts for a bus name.
QString programFor(const QString& name)
{
    for (const QString& folder : {QStringLiteral("/usr/share/dbus-1/services"), QStringLiteral("/usr/local/share/dbus-1/services")}) {
        QFile file(folder + QLatin1Char('/') + name + QStringLiteral(".service"));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        static const QRegularExpression exec(QStringLiteral("^Exec=(\\S+)"), QRegularExpression::MultilineOption);
        const auto match = exec.match(QString::fromUtf8(file.readAll()));
        if (match.hasMatch())
            return match.captured(1);
    }
    return {};
}

QString messageOf(GError* error)
{
    const QString text = error ? QString::fromUtf8(error->message) : QStringLiteral("failed");
    if (error)
        g_error_free(error);
    return text;
}

} // namespace

TestCalendarService::TestCalendarService(bool withService) : withService_(withService)
{
    const QString services = folder_.path() + QStringLiteral("/services");
    QDir().mkpath(services);
    if (withService) {
        for (const char* name : kNames) {
            const QString program = programFor(QString::fromLatin1(name));
            if (program.isEmpty() || !QFile::exists(program)) {
                error_ = QStringLiteral("the calendar service is not installed (Debian package evolution-data-server)");
                return;
            }
            QFile file(services + QLatin1Char('/') + QString::fromLatin1(name) + QStringLiteral(".service"));
            file.open(QIODevice::WriteOnly);
            file.write(QStringLiteral("[D-BUS Service]\nName=%1\nExec=%2\n").arg(QString::fromLatin1(name), program).toUtf8());
        }
    }
    QFile config(folder_.path() + QStringLiteral("/bus.conf"));
    config.open(QIODevice::WriteOnly);
    config.write(QStringLiteral(R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=%1</listen>
  <auth>EXTERNAL</auth>
  <servicedir>%2</servicedir>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)")
                     .arg(QDir::tempPath(), services)
                     .toUtf8());
    config.close();

    // The service's processes inherit the test's home folder; their settings stay in memory.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("memory"));
    daemon_.setProcessEnvironment(environment);
    // What the bus and the service's processes say goes to a file of the test's own.
    daemon_.setStandardErrorFile(folder_.path() + QStringLiteral("/service.log"));
    daemon_.setProgram(QStringLiteral("dbus-daemon"));
    daemon_.setArguments({QStringLiteral("--config-file=") + config.fileName(), QStringLiteral("--nofork"),
        QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1")});
    daemon_.start();
    if (!daemon_.waitForStarted(5000)) {
        error_ = QStringLiteral("dbus-daemon did not start");
        return;
    }
    while (!daemon_.canReadLine() && daemon_.waitForReadyRead(5000)) {
    }
    address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    if (address_.isEmpty()) {
        error_ = QStringLiteral("dbus-daemon gave no address");
        return;
    }
    qputenv("DBUS_SESSION_BUS_ADDRESS", address_.toUtf8());
    // The program's own settings (the calendar library reads some) stay in
    // memory too: the settings service's connection to this bus would end
    // the program when the bus goes.
    qputenv("GSETTINGS_BACKEND", "memory");
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!bus) {
        error_ = messageOf(error);
        address_.clear();
        return;
    }
    // The bus goes before the process does; that must not end it.
    g_dbus_connection_set_exit_on_close(bus, FALSE);
    g_object_unref(bus);
    if (withService)
        started_ = registry() != nullptr;
}

TestCalendarService::~TestCalendarService()
{
    for (void* view : std::as_const(views_))
        g_object_unref(view);
    for (void* client : std::as_const(clients_))
        g_object_unref(client);
    if (registry_)
        g_object_unref(registry_);
    // The service's processes end with their bus.
    daemon_.kill();
    daemon_.waitForFinished(5000);
}

QString TestCalendarService::addCalendar(const QString& name, const QString& color, platform::EntityType type,
    const QString& backend)
{
    if (!registry())
        return {};
    GError* error = nullptr;
    ESource* source = e_source_new(nullptr, nullptr, &error);
    if (!source) {
        error_ = messageOf(error);
        return {};
    }
    e_source_set_display_name(source, name.toUtf8().constData());
    e_source_set_parent(source, "local-stub");
    const char* extension = type == platform::EntityType::event ? E_SOURCE_EXTENSION_CALENDAR : E_SOURCE_EXTENSION_TASK_LIST;
    auto* selectable = static_cast<ESourceSelectable*>(e_source_get_extension(source, extension));
    e_source_backend_set_backend_name(E_SOURCE_BACKEND(selectable), backend.toUtf8().constData());
    e_source_selectable_set_color(selectable, color.toUtf8().constData());
    QString uid;
    if (e_source_registry_commit_source_sync(registry_, source, nullptr, &error)) {
        uid = QString::fromUtf8(e_source_get_uid(source));
        types_.insert(uid, type);
    } else {
        error_ = messageOf(error);
    }
    g_object_unref(source);
    return uid;
}

void TestCalendarService::setCalendar(const QString& calendar, const QString& name, const QString& color)
{
    ESource* source = registry() ? e_source_registry_ref_source(registry_, calendar.toUtf8().constData()) : nullptr;
    if (!source)
        return;
    e_source_set_display_name(source, name.toUtf8().constData());
    const char* extension = types_.value(calendar) == platform::EntityType::event ? E_SOURCE_EXTENSION_CALENDAR
                                                                                   : E_SOURCE_EXTENSION_TASK_LIST;
    e_source_selectable_set_color(static_cast<ESourceSelectable*>(e_source_get_extension(source, extension)),
        color.toUtf8().constData());
    GError* error = nullptr;
    if (!e_source_write_sync(source, nullptr, &error))
        error_ = messageOf(error);
    g_object_unref(source);
}

void TestCalendarService::removeCalendars()
{
    for (void* client : std::as_const(clients_))
        g_object_unref(client);
    clients_.clear();
    // Disabled rather than removed: the registry frees a removed source that
    // the factory may still report on, and can then crash.
    for (auto it = types_.cbegin(); it != types_.cend(); ++it) {
        ESource* source = registry() ? e_source_registry_ref_source(registry_, it.key().toUtf8().constData()) : nullptr;
        if (!source)
            continue;
        e_source_set_enabled(source, FALSE);
        GError* error = nullptr;
        if (!e_source_write_sync(source, nullptr, &error))
            error_ = messageOf(error);
        g_object_unref(source);
    }
    types_.clear();
}

void* TestCalendarService::client(const QString& calendar, QString& why)
{
    if (void* known = clients_.value(calendar))
        return known;
    ESource* source = registry() ? e_source_registry_ref_source(registry_, calendar.toUtf8().constData()) : nullptr;
    if (!source) {
        why = QStringLiteral("no calendar ") + calendar;
        return nullptr;
    }
    GError* error = nullptr;
    const auto type = types_.value(calendar) == platform::EntityType::event ? E_CAL_CLIENT_SOURCE_TYPE_EVENTS
                                                                             : E_CAL_CLIENT_SOURCE_TYPE_TASKS;
    EClient* client = e_cal_client_connect_sync(source, type, static_cast<guint32>(-1), nullptr, &error);
    g_object_unref(source);
    if (!client) {
        why = messageOf(error);
        return nullptr;
    }
    clients_.insert(calendar, client);
    return client;
}

namespace {

// Runs one call on the calendar's client with the component parsed from text.
template <class Call>
QString withComponent(void* client, const QString& why, const QByteArray& text, Call call)
{
    if (!client)
        return why;
    ICalComponent* component = i_cal_component_new_from_string(text.constData());
    if (!component)
        return QStringLiteral("not a component");
    GError* error = nullptr;
    const bool done = call(static_cast<ECalClient*>(client), component, &error);
    g_object_unref(component);
    return done ? QString() : messageOf(error);
}

} // namespace

QString TestCalendarService::add(const QString& calendar, const QByteArray& component)
{
    QString why;
    void* client = this->client(calendar, why);
    return withComponent(client, why, component, [](ECalClient* client, ICalComponent* item, GError** error) {
        gchar* uid = nullptr;
        const bool done = e_cal_client_create_object_sync(client, item, E_CAL_OPERATION_FLAG_NONE, &uid, nullptr, error);
        g_free(uid);
        return done;
    });
}

QString TestCalendarService::modify(const QString& calendar, const QByteArray& component, bool onlyThisOccurrence)
{
    QString why;
    void* client = this->client(calendar, why);
    const auto mod = onlyThisOccurrence ? E_CAL_OBJ_MOD_THIS : E_CAL_OBJ_MOD_ALL;
    return withComponent(client, why, component, [mod](ECalClient* client, ICalComponent* item, GError** error) {
        return e_cal_client_modify_object_sync(client, item, mod, E_CAL_OPERATION_FLAG_NONE, nullptr, error);
    });
}

QString TestCalendarService::remove(const QString& calendar, const QString& uid)
{
    QString why;
    auto* client = static_cast<ECalClient*>(this->client(calendar, why));
    if (!client)
        return why;
    GError* error = nullptr;
    const bool done = e_cal_client_remove_object_sync(client, uid.toUtf8().constData(), nullptr, E_CAL_OBJ_MOD_ALL,
        E_CAL_OPERATION_FLAG_NONE, nullptr, &error);
    return done ? QString() : messageOf(error);
}

QString TestCalendarService::addZone(const QString& calendar, const QByteArray& zone)
{
    QString why;
    void* client = this->client(calendar, why);
    return withComponent(client, why, zone, [](ECalClient* client, ICalComponent* component, GError** error) {
        ICalTimezone* timezone = i_cal_timezone_new();
        i_cal_timezone_set_component(timezone, component);
        const bool done = e_cal_client_add_timezone_sync(client, timezone, nullptr, error);
        g_object_unref(timezone);
        return done;
    });
}

QString TestCalendarService::addAll(const QString& calendar, const QList<QByteArray>& components)
{
    QString why;
    auto* client = static_cast<ECalClient*>(this->client(calendar, why));
    if (!client)
        return why;
    for (qsizetype first = 0; first < components.size(); first += 500) {
        GSList* items = nullptr;
        for (qsizetype i = first; i < std::min(first + 500, components.size()); ++i) {
            if (ICalComponent* item = i_cal_component_new_from_string(components[i].constData()))
                items = g_slist_prepend(items, item);
        }
        GError* error = nullptr;
        GSList* uids = nullptr;
        const bool done = e_cal_client_create_objects_sync(client, items, E_CAL_OPERATION_FLAG_NONE, &uids, nullptr, &error);
        g_slist_free_full(uids, g_free);
        g_slist_free_full(items, g_object_unref);
        if (!done)
            return messageOf(error);
    }
    return {};
}

void TestCalendarService::stopService()
{
    for (void* view : std::as_const(views_))
        g_object_unref(view);
    views_.clear();
    for (void* client : std::as_const(clients_))
        g_object_unref(client);
    clients_.clear();
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!bus)
        return;
    for (const char* name : kNames) {
        GVariant* pid = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
            "org.freedesktop.DBus", "GetConnectionUnixProcessID", g_variant_new("(s)", name), G_VARIANT_TYPE("(u)"),
            G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
        if (!pid)
            continue;
        guint32 id = 0;
        g_variant_get(pid, "(u)", &id);
        g_variant_unref(pid);
        bool gone = false;
        const guint watch = g_bus_watch_name_on_connection(bus, name, G_BUS_NAME_WATCHER_FLAGS_NONE, nullptr,
            +[](GDBusConnection*, const gchar*, gpointer gone) { *static_cast<bool*>(gone) = true; }, &gone, nullptr);
        if (id > 0)
            ::kill(static_cast<pid_t>(id), SIGTERM);
        (void)QTest::qWaitFor([&] { return gone; }, 10000);
        g_bus_unwatch_name(watch);
    }
    g_object_unref(bus);
    if (registry_)
        g_object_unref(registry_);
    registry_ = nullptr;
}

_ESourceRegistry* TestCalendarService::registry()
{
    if (!registry_ && withService_ && !address_.isEmpty()) {
        GError* error = nullptr;
        registry_ = e_source_registry_new_sync(nullptr, &error);
        if (!registry_)
            error_ = messageOf(error);
    }
    return registry_;
}

void TestCalendarService::watch(const QString& calendar)
{
    QString why;
    auto* client = static_cast<ECalClient*>(this->client(calendar, why));
    ECalClientView* view = nullptr;
    if (!client || !e_cal_client_get_view_sync(client, "#t", &view, nullptr, nullptr))
        return;
    e_cal_client_view_set_flags(view, E_CAL_CLIENT_VIEW_FLAGS_NONE, nullptr);
    const auto heard = +[](ECalClientView*, gpointer, gpointer self) {
        static_cast<TestCalendarService*>(self)->lastHeard_ = g_get_monotonic_time() / 1000;
    };
    for (const char* signal : {"objects-added", "objects-modified", "objects-removed"})
        g_signal_connect(view, signal, G_CALLBACK(heard), this);
    e_cal_client_view_start(view, nullptr);
    views_.append(view);
}
