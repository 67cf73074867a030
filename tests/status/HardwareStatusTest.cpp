#include "FakeDevices.h"
#include "FakeScheduler.h"
#include "FakeScreens.h"
#include "TestPlatform.h"

#include "status/HardwareStatus.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using Device = platform::AudioDevices::Device;

platform::Screens::Screen screen(const QString& name)
{
    return {name, QRectF(0, 0, 1920, 1080), false};
}

} // namespace

TEST(HardwareStatus, PollsAtOnceThenEveryTwoSecondsAssigningEveryFlag)
{
    testenv::radios().bluetooth = true;
    testenv::radios().wifi = false;
    testenv::audioDevices().list = {{1, true}};
    HardwareStatus status;
    EXPECT_TRUE(status.isBluetoothOn());
    EXPECT_FALSE(status.isWiFiOn());
    EXPECT_TRUE(status.isMicInUse());
    EXPECT_FALSE(status.isCameraInUse());

    QSignalSpy spy(&status, &HardwareStatus::changed);
    QSignalSpy mic(&status, &HardwareStatus::isMicInUseChanged);
    testenv::scheduler().advance(1.99);
    EXPECT_EQ(spy.count(), 0);
    testenv::scheduler().advance(0.01);
    EXPECT_EQ(spy.count(), 5) << "each flag assigned, changed or not";
    EXPECT_EQ(mic.count(), 1);

    testenv::radios().bluetooth.reset();
    testenv::radios().wifi = true;
    testenv::audioDevices().list.clear();
    testenv::scheduler().advance(2);
    EXPECT_EQ(spy.count(), 10);
    EXPECT_FALSE(status.isBluetoothOn()) << "no adapter reads as off";
    EXPECT_TRUE(status.isWiFiOn());
    EXPECT_FALSE(status.isMicInUse());
}

TEST(HardwareStatus, SidecarIsAScreenNamedForATablet)
{
    const struct {
        QStringList names;
        bool sidecar;
    } cases[] = {
        {{QStringLiteral("iPad Pro")}, true},
        {{QStringLiteral("Built-in Display"), QStringLiteral("SIDECAR display")}, true},
        {{QStringLiteral("Dell U2720Q")}, false},
        {{}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.names.join(QLatin1Char('|')).toStdString());
        QList<platform::Screens::Screen> screens;
        for (const QString& name : c.names)
            screens.append(screen(name));
        testenv::screens().set(screens);
        HardwareStatus status;
        EXPECT_EQ(status.isSidecarConnected(), c.sidecar);
    }

    QList<platform::Screens::Screen> many;
    for (int i = 0; i < 100; ++i)
        many.append(screen(QStringLiteral("Panel %1").arg(i)));
    testenv::screens().set(many);
    HardwareStatus status;
    EXPECT_FALSE(status.isSidecarConnected());
    many.last().name = QStringLiteral("my ipad");
    testenv::screens().set(many);
    testenv::scheduler().advance(2);
    EXPECT_TRUE(status.isSidecarConnected());
}

TEST(HardwareStatus, MicrophoneIsADeviceWithAnInputThatRuns)
{
    const struct {
        QList<Device> devices;
        bool inUse;
    } cases[] = {
        {{}, false},
        {{{0, false}, {2, false}}, false},
        {{{0, false}, {1, true}}, true},
        // A device without inputs is never asked whether it runs.
        {{{0, true}}, false},
    };
    for (const auto& c : cases) {
        testenv::audioDevices().list = c.devices;
        HardwareStatus status;
        EXPECT_EQ(status.isMicInUse(), c.inUse) << c.devices.size();
    }
}
