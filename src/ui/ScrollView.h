#pragma once

#include "ui/View.h"

namespace ui {

// A scroll view: one content view, clipped, moved by the scroll wheel and
// trackpad along the given axes. It takes all the room it is offered; its
// content gets its ideal length along a scrolling axis and the view's own
// length across it. Scrolls it cannot take are left to the views beneath.
class ScrollView : public View {
    Q_OBJECT
public:
    explicit ScrollView(Qt::Orientations axes = Qt::Vertical, QGraphicsItem* parent = nullptr);

    void setContent(View* content);
    View* content() const { return content_; }

    QPointF contentOffset() const { return offset_; }
    // Scrolls so that this point of the content is at the top left (clamped).
    void scrollTo(QPointF offset);
    // Moves by a scroll delta in points; true when it moved.
    bool scrollBy(double dx, double dy);
    QPointF maximumOffset() const;
    // A thin bar along the edge of each scrolling axis whose content overflows,
    // showing which part is in view; dragging it scrolls.
    void setShowsIndicators(bool shows);
    View* indicator(Qt::Orientation axis = Qt::Vertical) const { return indicators_[axis == Qt::Vertical ? 0 : 1]; }
    // The visible part of the content, in the content's coordinates.
    QRectF visibleContentRect() const;

Q_SIGNALS:
    // The content moved within the view, or the view changed size.
    void visibleRectChanged();

protected:
    QSizeF contentSize() const override { return {0, 0}; }
    bool hasFlexibleContent(Qt::Orientation) const override { return true; }
    void layoutContent(const QRectF& rect) override;
    void wheelEvent(QGraphicsSceneWheelEvent* event) override;

private:
    QSizeF contentSizeFor(const QRectF& rect) const;
    void placeIndicators(const QRectF& rect, const QSizeF& size);
    void moved();

    Qt::Orientations axes_;
    View* content_ = nullptr;
    QPointF offset_;
    View* indicators_[2] = {nullptr, nullptr}; // vertical, horizontal
    QRectF lastVisible_;
};

} // namespace ui
