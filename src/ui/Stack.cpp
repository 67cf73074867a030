/*
 * Lays subviews out in a row or a column in two passes. contentSize() sums the ideal lengths of
 * the subviews that take part, plus the spacing between them. layoutContent() turns the given rect
 * into a length for each item, then places each item in its cell. The helpers along, across and
 * make swap width and height by axis, so one code path serves both rows and columns.
 */
#include "ui/Stack.h"

#include "ui/Spacer.h"

#include <algorithm>

namespace ui {

namespace {

qreal along(const QSizeF& s, Qt::Orientation o)
{
    return o == Qt::Horizontal ? s.width() : s.height();
}

qreal across(const QSizeF& s, Qt::Orientation o)
{
    return o == Qt::Horizontal ? s.height() : s.width();
}

QSizeF make(qreal main, qreal cross, Qt::Orientation o)
{
    return o == Qt::Horizontal ? QSizeF(main, cross) : QSizeF(cross, main);
}

Qt::Orientation other(Qt::Orientation o)
{
    return o == Qt::Horizontal ? Qt::Vertical : Qt::Horizontal;
}

} // namespace

Stack::Stack(Qt::Orientation axis, qreal spacing, Qt::Alignment alignment, QGraphicsItem* parent)
    : View(parent), axis_(axis), spacing_(spacing), alignment_(alignment)
{
}

void Stack::setSpacing(qreal spacing)
{
    if (spacing_ == spacing)
        return;
    spacing_ = spacing;
    setNeedsLayout();
}

void Stack::setAlignment(Qt::Alignment alignment)
{
    if (alignment_ == alignment)
        return;
    alignment_ = alignment;
    setNeedsLayout();
}

void Stack::addSpacer(qreal minLength)
{
    addSubview(new Spacer(minLength));
}

QSizeF Stack::contentSize() const
{
    qreal main = 0;
    qreal cross = 0;
    int count = 0;
    for (const View* v : subviews()) {
        if (!takesPart(v))
            continue;
        const QSizeF ideal = v->idealSize();
        main += along(ideal, axis_);
        cross = std::max(cross, across(ideal, axis_));
        ++count;
    }
    // Spacing goes only between items: three items of 20 with spacing 8 give 76.
    if (count > 1)
        main += spacing_ * (count - 1);
    return make(main, cross, axis_);
}

void Stack::layoutContent(const QRectF& rect)
{
    std::vector<View*> items;
    for (View* v : subviews()) {
        if (takesPart(v))
            items.push_back(v);
    }
    if (items.empty())
        return;

    const qreal room = along(rect.size(), axis_);
    const qreal crossRoom = across(rect.size(), axis_);
    const Qt::Orientation crossAxis = other(axis_);

    // Lengths along the axis: ideal for fixed items, a share of the rest for flexible ones.
    std::vector<qreal> lengths(items.size());
    // items is known not to be empty here, so items.size() - 1 cannot wrap around.
    qreal used = spacing_ * static_cast<qreal>(items.size() - 1);
    int flexible = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        lengths[i] = along(items[i]->idealSize(), axis_);
        used += lengths[i];
        if (items[i]->isFlexible(axis_))
            ++flexible;
    }
    qreal extra = room - used;
    // Leftover room is shared equally among the flexible items. With room 100, spacing 0, one
    // fixed item of 40 and two flexible items of 10, extra is 40, so each flexible item gets 10 +
    // 20 = 30.
    if (extra > 0 && flexible > 0) {
        for (size_t i = 0; i < items.size(); ++i) {
            if (items[i]->isFlexible(axis_))
                lengths[i] += extra / flexible;
        }
        extra = 0;
    } else if (extra < 0) {
        // Short of room: squeeze what can be squeezed, in proportion to its length.
        qreal squeezable = 0;
        for (size_t i = 0; i < items.size(); ++i) {
            if (items[i]->isCompressible())
                squeezable += lengths[i];
        }
        if (squeezable > 0) {
            // Every compressible item shrinks by the same ratio. A shortfall of 30 against 60
            // squeezable gives a ratio of 0.5. A shortfall larger than everything squeezable stops
            // the ratio at 0.
            const qreal ratio = std::max<qreal>(0, 1 + extra / squeezable);
            for (size_t i = 0; i < items.size(); ++i) {
                if (items[i]->isCompressible())
                    lengths[i] *= ratio;
            }
            extra = std::min<qreal>(0, extra + squeezable);
        }
    }

    // The block the items form, placed in the frame; items aligned across it.
    qreal total = spacing_ * static_cast<qreal>(items.size() - 1);
    qreal blockCross = 0;
    bool crossFlexible = false;
    for (size_t i = 0; i < items.size(); ++i) {
        total += lengths[i];
        if (items[i]->isFlexible(crossAxis))
            crossFlexible = true;
        else
            blockCross = std::max(blockCross, across(items[i]->idealSize(), axis_));
    }
    // If any item is flexible across the axis, the block takes the whole cross room, and every
    // such item fills it.
    if (crossFlexible)
        blockCross = crossRoom;
    // The block is as long as the items plus their spacing. The view's frame alignment places it
    // in rect when there is room left over, for example when no item is flexible.
    const QRectF block = aligned(make(total, blockCross, axis_), rect, frameAlignment());

    qreal pos = axis_ == Qt::Horizontal ? block.left() : block.top();
    for (size_t i = 0; i < items.size(); ++i) {
        View* v = items[i];
        // A fixed item keeps its ideal cross length and is placed in its cell by the stack's cross
        // alignment.
        const qreal crossLength = v->isFlexible(crossAxis) ? blockCross : across(v->idealSize(), axis_);
        QRectF cell;
        if (axis_ == Qt::Horizontal)
            cell = QRectF(pos, block.top(), lengths[i], block.height());
        else
            cell = QRectF(block.left(), pos, block.width(), lengths[i]);
        v->setGeometry(aligned(make(lengths[i], crossLength, axis_), cell, alignment_));
        // Items go in subview order, each one advancing the position by its length plus the
        // spacing.
        pos += lengths[i] + spacing_;
    }
}

} // namespace ui
