#include "ui/ZStack.h"

namespace ui {

ZStack::ZStack(Qt::Alignment alignment, QGraphicsItem* parent) : View(parent), alignment_(alignment) {}

void ZStack::setAlignment(Qt::Alignment alignment)
{
    if (alignment_ == alignment)
        return;
    alignment_ = alignment;
    setNeedsLayout();
}

void ZStack::layoutContent(const QRectF& rect)
{
    // Flexible layers make the block take the whole frame along their axis.
    QSizeF block = depthSize();
    if (hasFlexibleContent(Qt::Horizontal))
        block.setWidth(rect.width());
    if (hasFlexibleContent(Qt::Vertical))
        block.setHeight(rect.height());
    layoutDepth(aligned(block, rect, frameAlignment()), alignment_);
}

} // namespace ui
