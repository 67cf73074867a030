#include "ui/Blit.h"

#include <QPainter>

#include <algorithm>

namespace ui {

namespace {
// Few enough spans per band, even through a clip of several rectangles a row.
constexpr int rowsPerBand = 4;
} // namespace

void drawImageInBands(QPainter* painter, const QRectF& target, const QImage& image, const QRect& source)
{
    if (source.isEmpty() || target.isEmpty())
        return;
    const qreal scale = target.height() / source.height();
    // Bands the clip leaves out cost a call each: skip them.
    const QRectF shown = painter->hasClipping() ? painter->clipBoundingRect() : target;
    for (int top = source.top(); top <= source.bottom(); top += rowsPerBand) {
        const int rows = std::min(rowsPerBand, source.bottom() + 1 - top);
        const QRectF to(target.left(), target.top() + (top - source.top()) * scale, target.width(), rows * scale);
        if (!to.intersects(shown))
            continue;
        painter->drawImage(to, image, QRectF(source.left(), top, source.width(), rows));
    }
}

void drawDevicePixels(QPainter* painter, QPoint at, const QImage& image, const QRect& source)
{
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    painter->save();
    // The device multiplies by its pixel ratio; this undoes it.
    painter->setWorldTransform(QTransform::fromScale(1 / ratio, 1 / ratio));
    drawImageInBands(painter, QRectF(at, source.size()), image, source);
    painter->restore();
}

} // namespace ui
