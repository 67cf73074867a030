#include "FakeScheduler.h"
#include "TestPlatform.h"

#include "ui/AnimatedValue.h"
#include "ui/Animator.h"
#include "ui/Transition.h"
#include "ui/View.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Animations run in virtual time here; the other tests land changes at once.
class Motion : public testing::Test {
protected:
    void SetUp() override { ui::Animator::setEnabled(true); }
    void TearDown() override { ui::Animator::setEnabled(false); }
};

} // namespace

TEST_F(Motion, SpringOvershootsWithLowDampingAndSettlesOnTheTarget)
{
    std::vector<double> seen;
    ui::AnimatedValue v(0, [&](double x) { seen.push_back(x); });
    v.set(100, ui::Animation::spring(0.5, 0.5));
    EXPECT_TRUE(v.isAnimating());
    EXPECT_EQ(v.value(), 0) << "nothing moves before the first frame";

    testenv::scheduler().advance(0.25);
    EXPECT_GT(v.value(), 0);
    const double peak = *std::max_element(seen.begin(), seen.end());
    testenv::scheduler().advance(3);
    EXPECT_GT(*std::max_element(seen.begin(), seen.end()), 100) << "an underdamped spring overshoots";
    EXPECT_GT(peak, 0);
    EXPECT_EQ(v.value(), 100);
    EXPECT_FALSE(v.isAnimating());
    EXPECT_EQ(testenv::scheduler().pendingCount(), 0) << "the frame clock stops when everything rests";
}

TEST_F(Motion, CriticalAndOverdampedSpringsNeverOvershoot)
{
    for (double damping : {1.0, 1.5}) {
        double most = 0;
        ui::AnimatedValue v(0, [&](double x) { most = std::max(most, x); });
        v.set(10, ui::Animation::spring(0.3, damping));
        testenv::scheduler().advance(2);
        EXPECT_LE(most, 10.0 + 1e-9) << damping;
        EXPECT_EQ(v.value(), 10) << damping;
    }
}

TEST_F(Motion, RetargetingASpringKeepsItsVelocity)
{
    ui::AnimatedValue v(0);
    v.set(100, ui::Animation::spring(0.5, 0.7));
    testenv::scheduler().advance(0.1);
    const double speed = v.velocity();
    const double where = v.value();
    ASSERT_GT(speed, 0);
    v.set(0, ui::Animation::spring(0.5, 0.7));
    testenv::scheduler().advance(1.0 / 60);
    EXPECT_GT(v.value(), where) << "still carried forward by its momentum after turning back";
}

TEST_F(Motion, TimedCurvesEndOnTimeAndEaseOutLeadsLinear)
{
    ui::AnimatedValue linear(0);
    ui::AnimatedValue easeOut(0);
    linear.set(1, ui::Animation::linear(0.6));
    easeOut.set(1, ui::Animation::easeOut(0.6));
    testenv::scheduler().advance(0.3);
    EXPECT_NEAR(linear.value(), 0.5, 0.03);
    EXPECT_GT(easeOut.value(), linear.value());
    testenv::scheduler().advance(0.32); // the first frame after the end lands it
    EXPECT_EQ(linear.value(), 1);
    EXPECT_EQ(easeOut.value(), 1);
}

TEST_F(Motion, NoAnimationOrSwitchedOffLandsAtOnce)
{
    ui::AnimatedValue v(0);
    v.set(5, ui::Animation::none());
    EXPECT_EQ(v.value(), 5);
    v.set(9, ui::Animation::spring());
    ui::Animator::setEnabled(false);
    EXPECT_EQ(v.value(), 9) << "switching off lands what runs";
    v.set(1, ui::Animation::spring());
    EXPECT_EQ(v.value(), 1);
}

TEST_F(Motion, BadTargetsAreIgnored)
{
    ui::AnimatedValue v(3);
    v.set(std::nan(""), ui::Animation::spring());
    v.set(INFINITY, ui::Animation::none());
    EXPECT_EQ(v.value(), 3);
    EXPECT_FALSE(v.isAnimating());
}

TEST_F(Motion, RemovalTransitionFadesThenReportsAndInsertionBringsItBack)
{
    ui::View parent;
    auto* child = new ui::View;
    child->setFrame(10, 10);
    parent.addSubview(child);
    parent.sizeToFit();
    bool removed = false;
    ui::Transition::remove(child, ui::Transition::opacity(), ui::Animation::easeInOut(0.2), [&] { removed = true; });
    EXPECT_TRUE(child->isLeaving());
    EXPECT_EQ(parent.idealSize(), QSizeF(0, 0)) << "a leaving view takes no room";
    testenv::scheduler().advance(0.1);
    EXPECT_GT(child->opacity(), 0);
    EXPECT_LT(child->opacity(), 1);
    EXPECT_FALSE(removed);
    testenv::scheduler().advance(0.2);
    EXPECT_TRUE(removed);
    EXPECT_EQ(child->opacity(), 0);

    ui::Transition::insert(child, ui::Transition::moveTopWithOpacity(), ui::Animation::easeInOut(0.2));
    EXPECT_FALSE(child->isLeaving());
    testenv::scheduler().advance(0.05);
    EXPECT_LT(child->offset().y(), 0) << "comes down from above the top edge";
    testenv::scheduler().advance(0.3);
    EXPECT_EQ(child->opacity(), 1);
    EXPECT_EQ(child->offset(), QPointF());
}

TEST_F(Motion, InsertingAgainDuringRemovalCancelsTheRemoval)
{
    ui::View parent;
    auto* child = new ui::View;
    parent.addSubview(child);
    bool removed = false;
    ui::Transition::remove(child, ui::Transition::opacity(), ui::Animation::standard(), [&] { removed = true; });
    testenv::scheduler().advance(0.1);
    ui::Transition::insert(child, ui::Transition::opacity(), ui::Animation::standard());
    testenv::scheduler().advance(1);
    EXPECT_FALSE(removed);
    EXPECT_EQ(child->opacity(), 1);
}

TEST(Transitions, WithoutAnimationARemovalCanDeleteTheViewAtOnce)
{
    ui::View parent;
    auto* child = new ui::View;
    parent.addSubview(child);
    ui::Transition::remove(child, ui::Transition::moveTopWithOpacity(), ui::Animation::spring(), [child] { delete child; });
    EXPECT_TRUE(parent.subviews().empty());
}
