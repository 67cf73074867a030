/*
 * Tests PulseView. The audio level sets the ring's scale and opacity while its laid-out frame
 * stays the same size. With animation on, a level change reaches the shown level through a short
 * linear move. A level that is not a number is shown as zero.
 */
#include "FakeScheduler.h"
#include "TestPlatform.h"

#include "media/PulseView.h"
#include "ui/Animator.h"

#include <gtest/gtest.h>

TEST(PulseView, LevelScalesAndBrightensTheRingInsideAFixedFrame)
{
    struct Case {
        float level;
        qreal scale;
        qreal opacity;
    };
    // The expected values fit scale = 1 + 2·level and opacity = 2·level capped at 1; for example,
    // 0.25 gives 1.5 and 0.5, and 1 gives 3 and 1.
    for (const Case& c : {Case{0, 1, 0}, Case{0.25f, 1.5, 0.5}, Case{0.5f, 2, 1}, Case{1, 3, 1}}) {
        PulseView pulse(c.level, Qt::white);
        pulse.sizeToFit();
        EXPECT_EQ(pulse.size(), QSizeF(50, 50)) << "the layout never sees the scale";
        EXPECT_DOUBLE_EQ(pulse.scaleEffect().x(), c.scale);
        EXPECT_DOUBLE_EQ(pulse.opacity(), c.opacity);
        EXPECT_EQ(pulse.mapToParent(QPointF(25, 25)), QPointF(25, 25)) << "scaled about its centre";
    }
    PulseView big(0.5f, Qt::green, 80, 1000);
    big.sizeToFit();
    EXPECT_EQ(big.size(), QSizeF(80, 80)) << "maxSize changes nothing";
}

TEST(PulseView, LevelChangesMoveLinearlyOverATenthOfASecond)
{
    ui::Animator::setEnabled(true);
    PulseView pulse(0, Qt::white);
    pulse.setAudioLevel(0.5f);
    // After 0.05 s the level must lie strictly between its start and its target. After 0.12 s in
    // total it must equal 0.5 exactly, so the move has ended.
    testenv::scheduler().advance(0.05);
    EXPECT_GT(pulse.shownLevel(), 0.1);
    EXPECT_LT(pulse.shownLevel(), 0.4);
    testenv::scheduler().advance(0.07);
    EXPECT_EQ(pulse.shownLevel(), 0.5);
    pulse.setAudioLevel(std::nanf(""));
    testenv::scheduler().advance(0.2);
    EXPECT_EQ(pulse.shownLevel(), 0) << "a level that is not a number shows silence";
    ui::Animator::setEnabled(false);
}
