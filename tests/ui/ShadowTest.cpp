#include "ui/Shadow.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>

// A shadow's edge falls off like a gaussian of sigma radius / 2, whether the
// blur runs at full resolution (narrow shadows) or on a reduced mask (wide ones).
TEST(ShadowTest, EdgeFallsOffLikeAGaussianAtEveryWidth)
{
    for (const qreal radius : {4.0, 10.0, 24.0}) {
        SCOPED_TRACE(radius);
        const ui::Shadow shadow(Qt::black, radius);
        QImage image(400, 200, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        const QRectF box(100, 50, 200, 100);
        {
            QPainter p(&image);
            shadow.paint(&p, box, 1, [&](QPainter* mask) { mask->fillRect(box, Qt::black); });
        }
        const qreal sigma = radius / 2;
        // Along the middle of the right edge: inside, on the edge, outside;
        // each pixel against the gaussian at its centre.
        const auto alphaAt = [&](qreal dx) { return qAlpha(image.pixel(int(std::floor(box.right() + dx)), 100)) / 255.0; };
        const auto expected = [&](qreal dx) {
            const qreal centre = std::floor(box.right() + dx) + 0.5 - box.right();
            return 0.5 * std::erfc(centre / (sigma * std::sqrt(2.0)));
        };
        for (const qreal dx : {-2 * sigma, -sigma, 0.0, sigma, 2 * sigma}) {
            SCOPED_TRACE(dx);
            EXPECT_NEAR(alphaAt(dx), expected(dx), 0.07);
        }
        EXPECT_LT(alphaAt(4 * sigma), 0.03);
        EXPECT_GT(alphaAt(-4 * sigma), 0.95);
    }
}

// The shadow takes its colour and opacity, and a wide one scaled up from its
// reduced mask shows no steps between neighbouring pixels.
TEST(ShadowTest, ColouredAndSmoothAtEveryWidth)
{
    const QColor blue = QColor(0, 122, 255, 128);
    for (const qreal radius : {4.0, 24.0}) {
        SCOPED_TRACE(radius);
        const ui::Shadow shadow(blue, radius);
        QImage image(400, 200, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        const QRectF box(100, 50, 200, 100);
        {
            QPainter p(&image);
            shadow.paint(&p, box, 1, [&](QPainter* mask) { mask->fillRect(box, Qt::black); });
        }
        const QColor inside = QColor::fromRgba(qUnpremultiply(image.pixel(200, 100)));
        EXPECT_NEAR(inside.alpha(), 128, 3);
        EXPECT_NEAR(inside.red(), 0, 3);
        EXPECT_NEAR(inside.green(), 122, 3);
        EXPECT_NEAR(inside.blue(), 255, 3);
        // No pixel drops by much more than the gaussian's steepest slope.
        const double steepest = 128 / (radius / 2 * std::sqrt(2 * M_PI));
        int previous = qAlpha(image.pixel(289, 100));
        for (int x = 290; x < 340; ++x) {
            const int alpha = qAlpha(image.pixel(x, 100));
            EXPECT_LE(alpha, previous + 1) << x;
            EXPECT_GE(alpha, previous - (1.3 * steepest + 2)) << x;
            previous = alpha;
        }
    }
}
