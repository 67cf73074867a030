/*
 * Reserves its minimum length only along the axis of a parent Stack and stretches along that axis.
 * Without a Stack parent it has no size and stretches both ways.
 */
#include "ui/Spacer.h"

#include "ui/Stack.h"

namespace ui {

Spacer::Spacer(qreal minLength, QGraphicsItem* parent) : View(parent), minLength_(minLength) {}

const Stack* Spacer::stack() const
{
    return dynamic_cast<const Stack*>(parentItem());
}

QSizeF Spacer::contentSize() const
{
    if (const Stack* s = stack())
        return s->axis() == Qt::Horizontal ? QSizeF(minLength_, 0) : QSizeF(0, minLength_);
    return {0, 0};
}

bool Spacer::hasFlexibleContent(Qt::Orientation orientation) const
{
    const Stack* s = stack();
    return !s || s->axis() == orientation;
}

} // namespace ui
