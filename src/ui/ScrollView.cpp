/*
 * Clips one content view and shifts it by offset_. layoutContent clamps that offset to between
 * zero and the content size minus the view size on every pass. scrollTo and scrollBy change the
 * offset and rerun the layout, and moved signals only when the visible rectangle really changed.
 * Optional Indicator bars are sized and placed from the same sizes. Dragging a bar maps the
 * pointer's travel along the track to an offset.
 */
#include "ui/ScrollView.h"

#include "platform/ScrollEvent.h"
#include "ui/Colors.h"
#include "ui/Shape.h"

#include <QGraphicsSceneMouseEvent>
#include <QGraphicsSceneWheelEvent>

#include <algorithm>

namespace ui {

namespace {

// Width of the drawn bar. inset is its gap from the view's edge and from both ends of the track.
constexpr qreal thickness = 3;
constexpr qreal inset = 2;
// The pointer finds the bar a little before its thin outline.
constexpr qreal grip = 6;

// An indicator bar that the pointer can drag along its track.
class Indicator : public Shape {
public:
    Indicator(ScrollView* scroll, Qt::Orientation axis)
        : Shape(
              [axis](const QRectF& r) {
                  // Only a strip of thickness at the right or bottom edge is drawn; the geometry
                  // is thickness + grip wide.
                  return capsulePath(axis == Qt::Vertical ? QRectF(r.right() - thickness, r.top(), thickness, r.height())
                                                          : QRectF(r.left(), r.bottom() - thickness, r.width(), thickness));
              },
              scroll),
          scroll_(scroll), axis_(axis)
    {
        setAcceptedMouseButtons(Qt::LeftButton);
    }

    // Hit-testing uses the whole rectangle, grip included, not the thin drawn path.
    QPainterPath shape() const override
    {
        QPainterPath p;
        p.addRect(rect());
        return p;
    }

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override
    {
        // Each later move is measured from this pointer position and this offset.
        grab_ = along(event->scenePos());
        start_ = along(scroll_->contentOffset());
        event->accept();
    }

    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override
    {
        const QRectF shown = scroll_->contentRect();
        // Example: a view 200 high has a track of 196. With content 800 high, the bar is 49 long,
        // travel is 147 and most is 600, so a drag of 49 points scrolls by 200.
        const qreal track = (axis_ == Qt::Vertical ? shown.height() : shown.width()) - 2 * inset;
        const qreal travel = track - (axis_ == Qt::Vertical ? size().height() : size().width());
        const qreal most = along(scroll_->maximumOffset());
        // The drag does nothing if the bar fills its track or the content does not overflow.
        if (travel <= 0 || most <= 0)
            return;
        // Scene distances include the panel's zoom; the track is in the view's own points.
        const qreal scale = scroll_->sceneTransform().m22();
        const qreal moved = (along(event->scenePos()) - grab_) / (scale > 0 ? scale : 1);
        const qreal offset = start_ + moved * most / travel;
        const QPointF now = scroll_->contentOffset();
        scroll_->scrollTo(axis_ == Qt::Vertical ? QPointF(now.x(), offset) : QPointF(offset, now.y()));
    }

    void mouseReleaseEvent(QGraphicsSceneMouseEvent*) override {}

private:
    qreal along(QPointF p) const { return axis_ == Qt::Vertical ? p.y() : p.x(); }

    ScrollView* scroll_;
    Qt::Orientation axis_;
    qreal grab_ = 0;
    qreal start_ = 0;
};

} // namespace

ScrollView::ScrollView(Qt::Orientations axes, QGraphicsItem* parent) : View(parent), axes_(axes)
{
    // Keeps the parts of the content outside the view hidden.
    setFlag(ItemClipsChildrenToShape, true);
}

void ScrollView::setContent(View* content)
{
    if (content_ == content)
        return;
    if (content_)
        removeSubview(content_);
    content_ = content;
    // A new content starts at its top left.
    offset_ = {};
    if (content)
        addSubview(content);
}

QSizeF ScrollView::contentSizeFor(const QRectF& rect) const
{
    if (!content_)
        return {};
    const QSizeF ideal = content_->idealSize();
    QSizeF size = content_->sizeFor(rect.size());
    if (axes_ & Qt::Horizontal)
        size.setWidth(std::max(ideal.width(), content_->isFlexible(Qt::Horizontal) ? rect.width() : 0));
    if (axes_ & Qt::Vertical)
        size.setHeight(std::max(ideal.height(), content_->isFlexible(Qt::Vertical) ? rect.height() : 0));
    return size;
}

QPointF ScrollView::maximumOffset() const
{
    const QRectF area = contentRect();
    const QSizeF size = contentSizeFor(area);
    // Each component is at least 0, so content shorter than the view cannot scroll.
    return {std::max<qreal>(0, size.width() - area.width()), std::max<qreal>(0, size.height() - area.height())};
}

void ScrollView::scrollTo(QPointF offset)
{
    const QPointF most = maximumOffset();
    const QPointF clamped(std::clamp<qreal>(offset.x(), 0, most.x()), std::clamp<qreal>(offset.y(), 0, most.y()));
    // An unchanged offset, such as scrolling further at the end, skips the layout pass.
    if (clamped == offset_)
        return;
    offset_ = clamped;
    // The layout places the content and may emit visibleRectChanged.
    layoutContent(contentRect());
}

QRectF ScrollView::visibleContentRect() const
{
    return QRectF(offset_, contentRect().size());
}

void ScrollView::moved()
{
    const QRectF visible = visibleContentRect();
    // lastVisible_ starts as an empty rectangle, so the first layout with a non-empty view emits
    // the signal.
    if (visible == lastVisible_)
        return;
    lastVisible_ = visible;
    Q_EMIT visibleRectChanged();
}

bool ScrollView::scrollBy(double dx, double dy)
{
    const QPointF before = offset_;
    // The offset moves against the delta: dy = 30 at offset 100 gives 70. An axis that does not
    // scroll keeps its offset.
    scrollTo(QPointF(axes_ & Qt::Horizontal ? offset_.x() - dx : offset_.x(), axes_ & Qt::Vertical ? offset_.y() - dy : offset_.y()));
    return offset_ != before;
}

void ScrollView::setShowsIndicators(bool shows)
{
    // Both bars are created and deleted together, so the first one stands for the pair.
    if (shows == (indicators_[0] != nullptr))
        return;
    for (int i = 0; i < 2; ++i) {
        View*& indicator = indicators_[i];
        delete indicator;
        indicator = nullptr;
        if (!shows)
            continue;
        auto* bar = new Indicator(this, i == 0 ? Qt::Vertical : Qt::Horizontal);
        bar->setObjectName(QStringLiteral("ScrollView.indicator"));
        bar->setFill(colors::withOpacity(Qt::white, 0.3));
        bar->setZValue(2);
        // A bar stays hidden until placeIndicators finds overflow on its axis.
        bar->setVisible(false);
        indicator = bar;
    }
    // Lays out again so that new bars are placed at once.
    layoutContent(contentRect());
}

void ScrollView::placeIndicators(const QRectF& rect, const QSizeF& size)
{
    constexpr qreal shortest = 16;
    for (int i = 0; i < 2; ++i) {
        View* bar = indicators_[i];
        if (!bar)
            continue;
        const bool vertical = i == 0;
        const qreal shown = vertical ? rect.height() : rect.width();
        const qreal whole = vertical ? size.height() : size.width();
        // A bar shows only on a scrolling axis, with more than half a point of overflow and a
        // non-zero view length. This also keeps whole - shown above zero for the division below.
        const bool overflows = (axes_ & (vertical ? Qt::Vertical : Qt::Horizontal)) && whole > shown + 0.5 && shown > 0;
        bar->setVisible(overflows);
        if (!overflows)
            continue;
        const qreal track = shown - 2 * inset;
        // The length is proportional to how much is shown, at least 16 (or the whole track, if
        // that is shorter) and at most the track. 196 × 200 / 800 gives 49.
        const qreal length = std::clamp(track * shown / whole, std::min(shortest, track), track);
        const qreal offset = vertical ? offset_.y() : offset_.x();
        // Example: an offset of 300 out of 600 puts the bar at 2 + 147 × 0.5 = 75.5.
        const qreal along = inset + (track - length) * offset / (whole - shown);
        const qreal width = thickness + grip;
        bar->setGeometry(vertical ? QRectF(rect.right() - inset - width, rect.top() + along, width, length)
                                  : QRectF(rect.left() + along, rect.bottom() - inset - width, length, width));
    }
}

void ScrollView::layoutContent(const QRectF& rect)
{
    if (!content_ || !takesPart(content_)) {
        // An empty size means no overflow, so both bars are hidden.
        placeIndicators(rect, QSizeF());
        return;
    }
    const QSizeF size = contentSizeFor(rect);
    const QPointF most(std::max<qreal>(0, size.width() - rect.width()), std::max<qreal>(0, size.height() - rect.height()));
    // Clamped again here, because a resize can shrink the largest offset below the current one.
    offset_ = QPointF(std::clamp<qreal>(offset_.x(), 0, most.x()), std::clamp<qreal>(offset_.y(), 0, most.y()));
    content_->setGeometry(QRectF(rect.topLeft() - offset_, size));
    placeIndicators(rect, size);
    // Resizes reach the signal too, not only scrolling.
    moved();
}

void ScrollView::wheelEvent(QGraphicsSceneWheelEvent* event)
{
    const QPointF points = platform::ScrollEvent::from(*event).pointDeltas();
    // The event is accepted only when the view moved, so a scroll at the end passes on to views
    // beneath.
    if (scrollBy(points.x(), points.y()))
        event->accept();
    else
        event->ignore();
}

} // namespace ui
