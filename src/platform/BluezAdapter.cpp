/*
 * Asks the Bluetooth daemon over the system bus whether its first adapter is powered. The
 * constructor wraps ask in a LastAnswer on the scheduler, so powered returns the last answer
 * without waiting on the bus. ask itself blocks its thread for up to timeoutMs.
 */
#include "platform/BluezAdapter.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>

namespace platform {

BluezAdapter::BluezAdapter(std::shared_ptr<Scheduler> scheduler, Bus bus)
    : power_(std::move(scheduler), [bus = std::move(bus)] { return ask(bus()); })
{
}

std::optional<bool> BluezAdapter::powered()
{
    return power_.get();
}

std::optional<bool> BluezAdapter::ask(const QDBusConnection& bus, int timeoutMs)
{
    if (!bus.isConnected())
        return std::nullopt;
    const QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.bluez"), QStringLiteral("/"),
        QStringLiteral("org.freedesktop.DBus.ObjectManager"), QStringLiteral("GetManagedObjects"));
    // Blocks until a reply or the timeout; error replies and timeouts both become none.
    const QDBusMessage reply = bus.call(call, QDBus::Block, timeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    const auto objects = reply.arguments().constFirst().value<QDBusArgument>();
    // A reply of any other shape counts as no answer rather than being read wrongly.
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
    // The daemon answered but knows no object with Adapter1, so the answer is false, not none.
    if (adapters.isEmpty())
        return false;
    const QVariant powered = adapters.constBegin()->value(QStringLiteral("Powered"));
    // A missing or non-Boolean Powered property counts as off.
    return powered.typeId() == QMetaType::Bool && powered.toBool();
}

} // namespace platform
