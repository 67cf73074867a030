#include "TestPlatform.h"

#include "ui/VisualEffectView.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QStyleOptionGraphicsItem>

#include <gtest/gtest.h>

namespace {

QImage backdrop()
{
    QImage image(400, 190, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    QLinearGradient g(0, 0, 400, 190);
    g.setColorAt(0, QColor(200, 40, 90));
    g.setColorAt(1, QColor(20, 180, 240, 120));
    p.fillRect(image.rect(), g);
    return image;
}

} // namespace

// A visualizer frame repaints only a strip of the panel; the background drawn
// there must match, pixel for pixel, what a whole repaint draws, also where the
// strip meets the rounded corners, under the shadow, and when the panel is
// zoomed or stands off the pixel grid.
TEST(VisualEffectView, RepaintingAStripDrawsTheSamePixelsAsAWholeRepaint)
{
    VisualEffectView view;
    view.setGeometry(QRectF(0, 0, 360, 150));
    view.setOutline([](const QRectF& r) {
        QPainterPath p;
        p.addRoundedRect(r, 50, 50);
        return p;
    });
    view.setShadow(ui::Shadow(QColor(0, 0, 0, 120), 12));

    const QTransform placements[] = {
        QTransform::fromTranslate(20, 20),
        QTransform::fromTranslate(20.5, 19.25),
        QTransform::fromTranslate(8, 10).scale(1.1, 1.1),
    };
    const QRect strips[] = {
        {0, 60, 400, 30},   // inside the straight sides
        {0, 127, 400, 63},  // the bars' strip, down into both corners
        {3, 150, 77, 40},   // one corner only
        {0, 0, 400, 190},   // everything
        {10, 2, 380, 20},   // along the top edge, in the shadow
    };
    for (const QTransform& placement : placements) {
        QImage whole = backdrop();
        {
            QPainter p(&whole);
            p.setTransform(placement);
            view.paint(&p, nullptr, nullptr);
        }
        for (const QRect& strip : strips) {
            SCOPED_TRACE(testing::Message() << placement.dx() << "," << placement.dy() << " x" << placement.m11() << ": "
                                            << strip.x() << "," << strip.y() << " " << strip.width() << "x" << strip.height());
            QImage part = backdrop();
            {
                QPainter p(&part);
                p.setClipRect(strip);
                p.setTransform(placement);
                QStyleOptionGraphicsItem option;
                option.exposedRect = placement.inverted().mapRect(QRectF(strip));
                view.paint(&p, &option, nullptr);
            }
            int differing = 0;
            for (int y = strip.top(); y <= strip.bottom(); ++y)
                for (int x = strip.left(); x <= strip.right(); ++x)
                    differing += part.pixel(x, y) != whole.pixel(x, y);
            EXPECT_EQ(differing, 0);
        }
    }
    // And the panel is really there: its dark fill in the middle.
    QImage drawn(400, 190, QImage::Format_ARGB32_Premultiplied);
    drawn.fill(Qt::transparent);
    {
        QPainter p(&drawn);
        p.translate(20, 20);
        view.paint(&p, nullptr, nullptr);
    }
    EXPECT_GT(qAlpha(drawn.pixel(200, 95)), 230);
}
