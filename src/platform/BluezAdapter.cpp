#include "platform/BluezAdapter.h"

#include "platform/Scheduler.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>

namespace platform {

BluezAdapter::BluezAdapter(std::shared_ptr<Scheduler> scheduler, Bus bus) : scheduler_(std::move(scheduler)), bus_(std::move(bus))
{
}

std::optional<bool> BluezAdapter::powered()
{
    if (!state_->asking) {
        state_->asking = true;
        // The answer comes back on the main thread; the state outlives this object if need be.
        scheduler_->background([scheduler = scheduler_, bus = bus_, state = state_] {
            const std::optional<bool> answer = ask(bus());
            scheduler->async([state, answer] {
                state->answer = answer;
                state->asking = false;
            });
        });
    }
    return state_->answer;
}

std::optional<bool> BluezAdapter::ask(const QDBusConnection& bus, int timeoutMs)
{
    if (!bus.isConnected())
        return std::nullopt;
    const QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.bluez"), QStringLiteral("/"),
        QStringLiteral("org.freedesktop.DBus.ObjectManager"), QStringLiteral("GetManagedObjects"));
    const QDBusMessage reply = bus.call(call, QDBus::Block, timeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    const auto objects = reply.arguments().constFirst().value<QDBusArgument>();
    if (objects.currentSignature() != QLatin1String("a{oa{sa{sv}}}"))
        return std::nullopt;
    // Object paths come sorted by the map, so hci0 comes before hci1.
    QMap<QString, QVariantMap> adapters;
    objects.beginMap();
    while (!objects.atEnd()) {
        QDBusObjectPath path;
        QMap<QString, QVariantMap> interfaces;
        objects.beginMapEntry();
        objects >> path >> interfaces;
        objects.endMapEntry();
        const auto adapter = interfaces.constFind(QStringLiteral("org.bluez.Adapter1"));
        if (adapter != interfaces.constEnd())
            adapters.insert(path.path(), *adapter);
    }
    objects.endMap();
    if (adapters.isEmpty())
        return false;
    const QVariant powered = adapters.constBegin()->value(QStringLiteral("Powered"));
    return powered.typeId() == QMetaType::Bool && powered.toBool();
}

} // namespace platform
