/*
 * Tests the hardware monitor model: its defaults, clamping volume and brightness setters, the mute
 * flag, and the hide timer. Time moves only through the shared fake scheduler, advanced in
 * seconds, so each change and hide can be placed exactly.
 */
#include "FakeScheduler.h"
#include "TestPlatform.h"

#include "status/HardwareMonitor.h"

#include <QSet>
#include <QSignalSpy>

#include <gtest/gtest.h>

using HUDType = HardwareMonitor::HUDType;

TEST(HardwareMonitor, FreshModelAndDistinctTokens)
{
    HardwareMonitor hud;
    EXPECT_FALSE(hud.showHUD());
    EXPECT_EQ(hud.hudType(), HUDType::volume);
    EXPECT_EQ(hud.currentVolume(), 0.5);
    EXPECT_EQ(hud.currentBrightness(), 0.5);
    EXPECT_EQ(hud.currentKeyboardBrightness(), 0.5);
    EXPECT_FALSE(hud.isMuted());
    const QSet<QUuid> tokens{hud.toggleExpansionEvent(), hud.toggleMirrorEvent(), hud.togglePlayerEvent(),
        hud.toggleSettingsEvent(), hud.toggleClockEvent()};
    // A QSet collapses duplicates, so a size of 5 means all five tokens differ.
    EXPECT_EQ(tokens.size(), 5);

    QSignalSpy spy(&hud, &HardwareMonitor::changed);
    hud.startMonitoring();
    EXPECT_EQ(spy.count(), 0);
    // Starting to monitor emits no change and schedules nothing.
    EXPECT_EQ(testenv::scheduler().pendingCount(), 0) << "no timer runs";
}

TEST(HardwareMonitor, SettersClampSetTheKindAndTheMuteFlag)
{
    HardwareMonitor hud;
    const struct {
        double in;
        double stored;
        bool muted;
    } volumes[] = {{1.7, 1.0, false}, {-0.3, 0.0, true}, {0.2, 0.2, false}, {0, 0, true}, {qQNaN(), 0, true},
        {1e300, 1.0, false}};
    for (const auto& v : volumes) {
        hud.setVolume(v.in);
        EXPECT_EQ(hud.currentVolume(), v.stored) << v.in;
        EXPECT_EQ(hud.isMuted(), v.muted) << v.in;
        EXPECT_EQ(hud.hudType(), HUDType::volume);
        EXPECT_TRUE(hud.showHUD());
    }

    hud.toggleMute();
    EXPECT_TRUE(hud.isMuted());
    hud.setBrightness(0);
    hud.setKeyboardBrightness(2);
    EXPECT_TRUE(hud.isMuted()) << "brightness setters never touch the mute flag";
    EXPECT_EQ(hud.currentBrightness(), 0);
    EXPECT_EQ(hud.currentKeyboardBrightness(), 1);
    // 2 clamps to 1, and the kind follows the last setter called.
    EXPECT_EQ(hud.hudType(), HUDType::keyboard);
}

TEST(HardwareMonitor, ToggleMuteLeavesTheVolumeAndOnlyShowsWhenAsked)
{
    HardwareMonitor hud;
    hud.setVolume(0);
    ASSERT_TRUE(hud.isMuted());
    hud.toggleMute();
    EXPECT_FALSE(hud.isMuted());
    EXPECT_EQ(hud.currentVolume(), 0);

    hud.setBrightness(0.4);
    testenv::scheduler().advance(1.0);
    // Passing false neither shows the HUD nor restarts the timer, so the hide still comes 2 s
    // after setBrightness.
    hud.toggleMute(false);
    EXPECT_EQ(hud.hudType(), HUDType::brightness);
    testenv::scheduler().advance(1.0);
    EXPECT_FALSE(hud.showHUD()) << "hides on the old timer";
}

TEST(HardwareMonitor, HidesTwoSecondsAfterTheLastChange)
{
    HardwareMonitor hud;
    hud.setVolume(0.3);
    testenv::scheduler().advance(1.5);
    // Each change restarts the 2 s timer: 1.5 + 2 puts the hide at 3.5 s, so it still shows at
    // 3.49 and is gone at 3.5.
    hud.setBrightness(0.3);
    testenv::scheduler().advance(1.99);
    EXPECT_TRUE(hud.showHUD());
    testenv::scheduler().advance(0.01);
    EXPECT_FALSE(hud.showHUD()) << "3.5 s after the first change";
    // No timer is left pending after the hide.
    EXPECT_EQ(testenv::scheduler().pendingCount(), 0);
}
