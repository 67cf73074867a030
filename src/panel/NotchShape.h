#pragma once

#include <QPainterPath>
#include <QRectF>

#include <utility>

// The outline of the notch: hangs from the top edge with square top corners,
// straight sides, rounded bottom corners and a bottom edge of two straight
// segments meeting in the middle. Centred horizontally in the rectangle it is
// drawn in; only that rectangle's width is read.
struct NotchShape {
    qreal width;
    qreal edgeHeight;
    qreal centerHeight;
    qreal cornerRadius;

    NotchShape(qreal width, qreal edgeHeight, qreal centerHeight, qreal cornerRadius)
        : width(width), edgeHeight(edgeHeight), centerHeight(centerHeight), cornerRadius(cornerRadius)
    {
    }

    QPainterPath path(const QRectF& rect) const;

    // The four values an animation interpolates together.
    using AnimatableData = std::pair<qreal, std::pair<qreal, std::pair<qreal, qreal>>>;
    AnimatableData animatableData() const { return {width, {edgeHeight, {centerHeight, cornerRadius}}}; }
    void setAnimatableData(const AnimatableData& data)
    {
        width = data.first;
        edgeHeight = data.second.first;
        centerHeight = data.second.second.first;
        cornerRadius = data.second.second.second;
    }

    friend bool operator==(const NotchShape&, const NotchShape&) = default;
};
