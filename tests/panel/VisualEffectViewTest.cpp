#include "TestPlatform.h"

#include "panel/VisualEffectView.h"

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
// strip meets the rounded corners.
TEST(VisualEffectView, RepaintingAStripDrawsTheSamePixelsAsAWholeRepaint)
{
    VisualEffectView view;
    view.setGeometry(QRectF(0, 0, 400, 190));
    view.setOutline([](const QRectF& r) {
        QPainterPath p;
        p.addRoundedRect(r, 50, 50);
        return p;
    });

    QImage whole = backdrop();
    {
        QPainter p(&whole);
        view.paint(&p, nullptr, nullptr);
    }

    const QRect strips[] = {
        {0, 60, 400, 30},   // inside the straight sides
        {0, 127, 400, 63},  // the bars' strip, down into both corners
        {3, 150, 77, 40},   // one corner only
        {0, 0, 400, 190},   // everything
        {10, 2, 380, 20},   // along the top edge
    };
    for (const QRect& strip : strips) {
        SCOPED_TRACE(testing::Message() << strip.x() << "," << strip.y() << " " << strip.width() << "x" << strip.height());
        QImage part = backdrop();
        {
            QPainter p(&part);
            p.setClipRect(strip);
            QStyleOptionGraphicsItem option;
            option.exposedRect = strip;
            view.paint(&p, &option, nullptr);
        }
        int differing = 0;
        for (int y = strip.top(); y <= strip.bottom(); ++y)
            for (int x = strip.left(); x <= strip.right(); ++x)
                differing += part.pixel(x, y) != whole.pixel(x, y);
        EXPECT_EQ(differing, 0);
    }
}
