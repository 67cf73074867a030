#include "FakeScheduler.h"
#include "TestPlatform.h"

#include "status/HardwareStatus.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

TEST(HardwareStatus, ChecksAtOnceThenEveryTwoSecondsAssigningEveryFlag)
{
    HardwareStatus status;
    EXPECT_FALSE(status.isSidecarConnected()) << "the offscreen screen is no tablet";
    EXPECT_FALSE(status.isCameraInUse());
    QSignalSpy spy(&status, &HardwareStatus::changed);
    testenv::scheduler().advance(1.99);
    EXPECT_EQ(spy.count(), 0);
    testenv::scheduler().advance(0.01);
    EXPECT_EQ(spy.count(), 5) << "each flag assigned, changed or not";
}
