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
