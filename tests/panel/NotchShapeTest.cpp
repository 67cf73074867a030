/*
 * Tests the path NotchShape draws. It is centred on the rectangle's width with its top at y 0. The
 * sides drop to the side depth less the corner radius, and arcs round the bottom corners. The
 * bottom's middle reaches the centre depth, and the path ends at its start point without a close.
 * Only the rectangle's width matters, and the four values round-trip through animatableData.
 */
#include "panel/NotchShape.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The path's elements, rounded to hundredths, in order.
std::vector<QPointF> points(const QPainterPath& p)
{
    std::vector<QPointF> out;
    for (int i = 0; i < p.elementCount(); ++i) {
        const auto e = p.elementAt(i);
        // Rounding to hundredths lets arc points be compared with exact QPointF equality.
        out.emplace_back(std::round(e.x * 100) / 100, std::round(e.y * 100) / 100);
    }
    return out;
}

bool passesThrough(const QPainterPath& p, QPointF point)
{
    const auto ps = points(p);
    return std::find(ps.begin(), ps.end(), point) != ps.end();
}

} // namespace

TEST(NotchShape, FlatBottomOfTheExampleRunsThroughTheMiddle)
{
    // Width 200 centred in 1000 spans 400 to 600; with depth 32 and radius 10, the right side
    // stops at y 22 and the bottom-right arc ends at (590, 32).
    const NotchShape shape(200, 32, 32, 10);
    const QPainterPath p = shape.path(QRectF(0, 0, 1000, 800));
    const auto ps = points(p);
    EXPECT_EQ(ps.front(), QPointF(400, 0)) << "starts at the top-left corner";
    EXPECT_EQ(ps.back(), QPointF(400, 0)) << "ends where it started, without closing";
    EXPECT_EQ(ps[1], QPointF(600, 0));
    EXPECT_EQ(ps[2], QPointF(600, 22)) << "the right side ends where the corner begins";
    for (QPointF corner : {QPointF(590, 32), QPointF(500, 32), QPointF(410, 32), QPointF(400, 22)})
        EXPECT_TRUE(passesThrough(p, corner)) << corner.x() << "," << corner.y();
    EXPECT_EQ(p.boundingRect(), QRectF(400, 0, 200, 32));
    // The bottom-right arc bulges down and to the right of its centre.
    EXPECT_TRUE(p.contains(QPointF(590 + 10 * std::cos(M_PI / 4) - 0.5, 22 + 10 * std::sin(M_PI / 4) - 0.5)));
    // (599.5, 31.5) lies in the square corner the arc cuts away.
    EXPECT_FALSE(p.contains(QPointF(599.5, 31.5)));
}

TEST(NotchShape, DeeperCentreMakesAPointAndTheOriginIsIgnored)
{
    // A centre depth of 40 below the sides' 32 makes the bottom meet at (500, 40), right between
    // the two arc ends.
    const NotchShape shape(200, 32, 40, 10);
    const QPainterPath p = shape.path(QRectF(0, 0, 1000, 800));
    const auto ps = points(p);
    const auto mid = std::find(ps.begin(), ps.end(), QPointF(500, 40));
    ASSERT_NE(mid, ps.end());
    EXPECT_EQ(*(mid - 1), QPointF(590, 32));
    EXPECT_EQ(*(mid + 1), QPointF(410, 32));
    EXPECT_EQ(points(shape.path(QRectF(37, 91, 1000, 5))), ps) << "only the width of the rectangle counts";
}

TEST(NotchShape, WiderThanItsRectangleOverhangsBothSidesAndZeroRadiusSquaresTheCorners)
{
    // Width 300 centred in 200 starts at (200 - 300) / 2 = -50 and ends at 250.
    const QPainterPath wide = NotchShape(300, 38, 44, 15).path(QRectF(0, 0, 200, 50));
    EXPECT_EQ(wide.boundingRect().left(), -50);
    EXPECT_EQ(wide.boundingRect().right(), 250);
    const QPainterPath square = NotchShape(100, 30, 30, 0).path(QRectF(0, 0, 100, 50));
    EXPECT_TRUE(square.contains(QPointF(99.5, 29.5)));
}

TEST(NotchShape, AnimatableDataCarriesAllFourValues)
{
    // The first value stands alone, then the second is paired with a pair of the third and fourth.
    NotchShape shape(1, 2, 3, 4);
    EXPECT_EQ(shape.animatableData(), NotchShape::AnimatableData(1, {2, {3, 4}}));
    shape.setAnimatableData({5, {6, {7, 8}}});
    EXPECT_EQ(shape, NotchShape(5, 6, 7, 8));
}
