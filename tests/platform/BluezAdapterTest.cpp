/*
 * Tests platform::BluezAdapter against a FakeBluez object registered on a private bus. The
 * blocking BluezAdapter::ask is called from a second thread while this one pumps events, so the
 * service on this thread can answer. The non-blocking powered() is then run through the test
 * scheduler with background work held back, to count how many questions are started and when.
 */
#include "FakeScheduler.h"
#include "PrivateBus.h"
#include "TestPlatform.h"

#include "platform/BluezAdapter.h"
#include "platform/Platform.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>
#include <QDeadlineTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using Objects = QMap<QDBusObjectPath, QMap<QString, QVariantMap>>;

// The Bluetooth daemon's object list, or silence.
class FakeBluez : public QDBusVirtualObject {
public:
    // objects is the whole reply to GetManagedObjects; silent takes the call but never replies.
    Objects objects;
    bool silent = false;

    QString introspect(const QString&) const override { return {}; }
    // Only GetManagedObjects is handled; when silent it is claimed without a reply, leaving the
    // caller to wait out its own timeout.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        if (message.member() != QLatin1String("GetManagedObjects"))
            return false;
        if (!silent)
            connection.send(message.createReply(QVariant::fromValue(objects)));
        return true;
    }
};

// An adapter object carrying Adapter1 with a Boolean Powered, beside the Properties interface.
QMap<QString, QVariantMap> adapter(bool powered)
{
    return {{QStringLiteral("org.bluez.Adapter1"), {{QStringLiteral("Powered"), powered}}},
        {QStringLiteral("org.freedesktop.DBus.Properties"), {}}};
}

// The question blocks its thread, as it does on the worker; the daemon
// answers from this one.
std::optional<bool> askFromAnotherThread(const QDBusConnection& bus, int timeoutMs)
{
    std::optional<bool> answer;
    std::atomic<bool> done{false};
    std::thread asker([&] {
        answer = platform::BluezAdapter::ask(bus, timeoutMs);
        done = true;
    });
    const QDeadlineTimer deadline(10000);
    // Events are pumped here so the service connection can dispatch the call; the 10 s deadline
    // bounds the loop, and join waits for the asking thread in any case.
    while (!done && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    asker.join();
    return answer;
}

} // namespace

TEST(BluezAdapter, TheFirstAdapterOfTheDaemonDecidesAndSilenceIsNoAnswer)
{
    PrivateBus bus;
    ASSERT_TRUE(bus.isRunning());
    qDBusRegisterMetaType<QMap<QString, QVariantMap>>();
    qDBusRegisterMetaType<Objects>();
    QDBusConnection client = bus.connect(QStringLiteral("client"));
    // Before any service owns the name, and on a connection never opened, there is no answer at
    // all.
    EXPECT_EQ(askFromAnotherThread(client, 2000), std::nullopt) << "no daemon on the bus";
    EXPECT_EQ(askFromAnotherThread(QDBusConnection(QStringLiteral("never-connected")), 2000), std::nullopt);

    QDBusConnection service = bus.connect(QStringLiteral("bluez"));
    FakeBluez bluez;
    ASSERT_TRUE(service.registerService(QStringLiteral("org.bluez")));
    ASSERT_TRUE(service.registerVirtualObject(QStringLiteral("/"), &bluez, QDBusConnection::SubPath));

    const QDBusObjectPath hci0(QStringLiteral("/org/bluez/hci0"));
    const QDBusObjectPath hci1(QStringLiteral("/org/bluez/hci1"));
    const QDBusObjectPath device(QStringLiteral("/org/bluez/hci0/dev_00_11_22_33_44_55"));
    // QMap orders objects by path, so hci0 comes before hci1 and decides; a daemon with no
    // adapter, or with a Powered that is not a Boolean, answers false rather than nothing.
    const struct {
        const char* name;
        Objects objects;
        std::optional<bool> powered;
    } cases[] = {
        {"powered", {{hci0, adapter(true)}, {hci1, adapter(false)}}, true},
        {"the first is off", {{hci0, adapter(false)}, {hci1, adapter(true)}}, false},
        {"no adapter", {{device, {{QStringLiteral("org.bluez.Device1"), {}}}}}, false},
        {"a power that is no Boolean", {{hci0, {{QStringLiteral("org.bluez.Adapter1"), {{QStringLiteral("Powered"), 1}}}}}},
            false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bluez.objects = c.objects;
        EXPECT_EQ(askFromAnotherThread(client, 2000), c.powered);
    }

    // A daemon that takes the call but never replies gives nullopt once the 100 ms timeout runs
    // out.
    bluez.silent = true;
    EXPECT_EQ(askFromAnotherThread(client, 100), std::nullopt);
}

TEST(BluezAdapter, ALookNeverWaitsAndAsksOnceAtATime)
{
    auto& scheduler = testenv::scheduler();
    // Held background work keeps each question queued, so the test can count the ones started.
    scheduler.holdBackground = true;
    int questions = 0;
    platform::BluezAdapter bluez(platform::shared<platform::Scheduler>(), [&] {
        ++questions;
        return QDBusConnection(QStringLiteral("never-connected"));
    });
    // With no answer yet each look returns nullopt at once, and a look while a question is queued
    // adds no second one.
    EXPECT_EQ(bluez.powered(), std::nullopt);
    EXPECT_EQ(bluez.powered(), std::nullopt);
    EXPECT_EQ(scheduler.heldBackgroundCount(), 1) << "one question under way at a time";
    scheduler.runBackground();
    scheduler.runPending();
    // The connection factory runs once per question, so this counts the questions actually asked.
    EXPECT_EQ(questions, 1);
    bluez.powered();
    EXPECT_EQ(scheduler.heldBackgroundCount(), 1) << "the next look asks again";
    scheduler.runBackground();
    scheduler.runPending();
    EXPECT_EQ(questions, 2);
}
