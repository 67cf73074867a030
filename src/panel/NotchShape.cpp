/*
 * Traces the notch outline clockwise from its top-left corner, down the right side and round both
 * bottom corners by way of the centre point.
 */
#include "panel/NotchShape.h"

QPainterPath NotchShape::path(const QRectF& rect) const
{
    const qreal w = width;
    const qreal e = edgeHeight;
    const qreal c = centerHeight;
    const qreal r = cornerRadius;
    // x centres the notch: a rectangle 300 wide with w 200 gives x = 50.
    const qreal x = (rect.width() - w) / 2;

    // Arcs are given as screen angles: 0 at three o'clock, sweeping downward.
    QPainterPath path;
    path.moveTo(x, 0);
    path.lineTo(x + w, 0);
    path.lineTo(x + w, e - r);
    path.arcTo(QRectF(x + w - 2 * r, e - 2 * r, 2 * r, 2 * r), 0, -90);
    path.lineTo(x + w / 2, c);
    path.lineTo(x + r, e);
    path.arcTo(QRectF(x, e - 2 * r, 2 * r, 2 * r), -90, -90);
    path.lineTo(x, 0);
    return path;
}
