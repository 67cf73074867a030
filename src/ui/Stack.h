#pragma once

#include "ui/View.h"

namespace ui {

// HStack and VStack: subviews in a row or a column with a spacing between
// them, aligned across the axis. Spacers and flexible subviews share the room
// left over; text is squeezed when the room is short.
class Stack : public View {
    Q_OBJECT
public:
    // The toolkit's default spacing between stacked views.
    static constexpr qreal defaultSpacing = 8;

    Stack(Qt::Orientation axis, qreal spacing, Qt::Alignment alignment, QGraphicsItem* parent = nullptr);

    Qt::Orientation axis() const { return axis_; }
    qreal spacing() const { return spacing_; }
    void setSpacing(qreal spacing);
    // Across the axis: top, centre or bottom for a row; left, centre or right for a column.
    void setAlignment(Qt::Alignment alignment);
    Qt::Alignment alignment() const { return alignment_; }

    // A flexible spacer with a minimum length (the toolkit's Spacer()).
    void addSpacer(qreal minLength = defaultSpacing);

protected:
    QSizeF contentSize() const override;
    void layoutContent(const QRectF& rect) override;

private:
    Qt::Orientation axis_;
    qreal spacing_;
    Qt::Alignment alignment_;
};

class HStack : public Stack {
    Q_OBJECT
public:
    explicit HStack(qreal spacing = defaultSpacing, Qt::Alignment alignment = Qt::AlignVCenter, QGraphicsItem* parent = nullptr)
        : Stack(Qt::Horizontal, spacing, alignment, parent)
    {
    }
};

class VStack : public Stack {
    Q_OBJECT
public:
    explicit VStack(qreal spacing = defaultSpacing, Qt::Alignment alignment = Qt::AlignHCenter, QGraphicsItem* parent = nullptr)
        : Stack(Qt::Vertical, spacing, alignment, parent)
    {
    }
};

} // namespace ui
