#include "FakeDevices.h"
#include "FakeScheduler.h"
#include "FakeScreens.h"
#include "TestPlatform.h"

#include "platform/CachedAudioDevices.h"
#include "platform/Platform.h"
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

// Read in the background, the microphone's answer shows as soon as it is read,
// not one poll later; one read at a time, however often the poll asks.
TEST(HardwareStatus, MicrophoneReadInTheBackgroundShowsAsSoonAsItArrives)
{
    auto source = std::make_shared<FakeAudioDevices>();
    struct Counting : platform::AudioDevices {
        std::shared_ptr<FakeAudioDevices> source;
        int reads = 0;
        QList<Device> devices() override
        {
            ++reads;
            return source->devices();
        }
    };
    auto counting = std::make_shared<Counting>();
    counting->source = source;
    platform::install<platform::AudioDevices>(
        std::make_shared<platform::CachedAudioDevices>(platform::shared<platform::Scheduler>(), counting));
    testenv::scheduler().holdBackground = true;
    source->list = {{1, true}};

    HardwareStatus status;
    EXPECT_FALSE(status.isMicInUse()) << "nothing read yet";
    testenv::scheduler().advance(4);
    EXPECT_EQ(counting->reads, 0) << "the poll never reads on its own thread";
    QSignalSpy mic(&status, &HardwareStatus::isMicInUseChanged);
    testenv::scheduler().runBackground();
    testenv::scheduler().runPending();
    EXPECT_EQ(counting->reads, 1) << "one read under way at a time";
    EXPECT_TRUE(status.isMicInUse()) << "shown when read, before the next poll";
    EXPECT_EQ(mic.count(), 1);

    // The same answer again announces nothing between polls.
    testenv::scheduler().advance(2);
    testenv::scheduler().runBackground();
    testenv::scheduler().runPending();
    EXPECT_EQ(mic.count(), 2) << "only the poll's own assignment";
    EXPECT_TRUE(status.isMicInUse());

    source->list = {{1, false}};
    testenv::scheduler().advance(2);
    testenv::scheduler().runBackground();
    testenv::scheduler().runPending();
    EXPECT_FALSE(status.isMicInUse());
    testenv::scheduler().holdBackground = false;
    testenv::installFakes();
}
