/*
 * A layout system on QGraphicsWidget. Each View has an ideal size (a fixed frame, or its content
 * plus padding), can be flexible on either axis, and places its subviews, a background and
 * overlays in its rect. setNeedsLayout clears cached sizes up the parent chain and lays out the
 * layout root straight away; inside a Batch each root is laid out once, when the outermost Batch
 * ends. setGeometry lays the content out again only when the size changed or the layout was marked
 * dirty, and leaving or hidden subviews take no part in sizing or layout.
 */
#include "ui/View.h"

#include <QGraphicsSceneMouseEvent>
#include <QPointer>

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

// The number of live Batch objects. Roots are held as QPointer, so a root deleted during the batch
// is skipped.
int batchDepth = 0;
std::vector<QPointer<View>>& pendingRoots()
{
    static std::vector<QPointer<View>> roots;
    return roots;
}

// Offered sizes at or above this value count as no limit, and it is also returned as the maximum
// size hint.
constexpr qreal unbounded = 16777215;

} // namespace

View::View(QGraphicsItem* parent) : QGraphicsWidget(parent)
{
    // Containers draw nothing themselves; leaves clear this.
    setFlag(ItemHasNoContents, true);
}

View::~View()
{
    // Children go first, while this view can still hear them leave.
    subviews_.clear();
    background_ = nullptr;
    overlays_.clear();
    // The list is copied because deleting a child removes it from childItems.
    const QList<QGraphicsItem*> children = childItems();
    for (QGraphicsItem* child : children)
        delete child;
    // This view is removed from the parent's subview, background and overlay lists, so they keep
    // no pointer to it. Only a subview that was still taking room makes the parent lay out again.
    if (auto* parent = dynamic_cast<View*>(parentItem())) {
        auto& list = parent->subviews_;
        const bool wasSubview = std::find(list.begin(), list.end(), this) != list.end();
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
        if (parent->background_ == this)
            parent->background_ = nullptr;
        auto& overlays = parent->overlays_;
        overlays.erase(std::remove_if(overlays.begin(), overlays.end(), [this](const Overlay& o) { return o.view == this; }),
            overlays.end());
        if (wasSubview && !leaving_)
            parent->setNeedsLayout();
    }
}

void View::setFrame(std::optional<qreal> width, std::optional<qreal> height)
{
    if (frameWidth_ == width && frameHeight_ == height)
        return;
    frameWidth_ = width;
    frameHeight_ = height;
    setNeedsLayout();
}

void View::setFlexible(bool horizontal, bool vertical)
{
    if (flexibleWidth_ == horizontal && flexibleHeight_ == vertical)
        return;
    flexibleWidth_ = horizontal;
    flexibleHeight_ = vertical;
    setNeedsLayout();
}

bool View::isFlexible(Qt::Orientation orientation) const
{
    // The pair is cached until invalidateUp or a change of parent clears it. An axis with a fixed
    // frame is never flexible; otherwise it is flexible if it was set so or its content is.
    if (!flexCache_) {
        flexCache_ = std::make_pair(!frameWidth_ && (flexibleWidth_ || hasFlexibleContent(Qt::Horizontal)),
            !frameHeight_ && (flexibleHeight_ || hasFlexibleContent(Qt::Vertical)));
    }
    return orientation == Qt::Horizontal ? flexCache_->first : flexCache_->second;
}

bool View::hasFlexibleContent(Qt::Orientation orientation) const
{
    // By default, content is flexible when any participating subview is flexible on that axis.
    return std::any_of(subviews_.begin(), subviews_.end(),
        [this, orientation](const View* v) { return takesPart(v) && v->isFlexible(orientation); });
}

void View::setFrameAlignment(Qt::Alignment alignment)
{
    if (frameAlignment_ == alignment)
        return;
    frameAlignment_ = alignment;
    setNeedsLayout();
}

void View::setPadding(qreal all)
{
    setPadding(QMarginsF(all, all, all, all));
}

void View::setPadding(const QMarginsF& padding)
{
    if (padding_ == padding)
        return;
    padding_ = padding;
    setNeedsLayout();
}

void View::addSubview(View* view)
{
    insertSubview(static_cast<int>(subviews_.size()), view);
}

void View::insertSubview(int index, View* view)
{
    if (!view)
        return;
    view->setParentItem(this);
    // The index is clamped. Example: with 2 subviews, -3 becomes 0 and 99 becomes 2, which
    // appends.
    index = std::clamp(index, 0, static_cast<int>(subviews_.size()));
    subviews_.insert(subviews_.begin() + index, view);
    setNeedsLayout();
}

void View::removeSubview(View* view)
{
    if (!view)
        return;
    // The destructor takes the view out of this view's lists and asks for the new layout.
    delete view;
}

void View::setBackground(View* layer)
{
    if (background_ == layer)
        return;
    // The old background is deleted. The new one sits behind the content at z -1 and is given the
    // full rect, not the padded one.
    delete background_;
    background_ = layer;
    if (layer) {
        layer->setParentItem(this);
        layer->setZValue(-1);
    }
    layoutLayers();
}

void View::addOverlay(View* layer, Qt::Alignment alignment)
{
    if (!layer)
        return;
    layer->setParentItem(this);
    // Overlays sit above the content at z 1, each at its own sizeFor, aligned within the full
    // rect.
    layer->setZValue(1);
    overlays_.push_back({layer, alignment});
    layoutLayers();
}

void View::setScaleEffect(qreal sx, qreal sy, QPointF anchor)
{
    if (scale_ == QPointF(sx, sy) && scaleAnchor_ == anchor)
        return;
    scale_ = QPointF(sx, sy);
    scaleAnchor_ = anchor;
    updateTransform();
}

void View::setOffset(QPointF offset)
{
    if (offset_ == offset)
        return;
    offset_ = offset;
    updateTransform();
}

void View::updateTransform()
{
    // The anchor is a fraction of the size, applied after the offset. Example: an anchor of (0.5,
    // 0.5) on 100×40 is (50, 20), which stays in place under any scale. layoutNow calls this again
    // because the anchor moves with the size.
    const QPointF a(scaleAnchor_.x() * size().width(), scaleAnchor_.y() * size().height());
    QTransform t;
    t.translate(offset_.x(), offset_.y());
    t.translate(a.x(), a.y());
    t.scale(scale_.x(), scale_.y());
    t.translate(-a.x(), -a.y());
    setTransform(t);
}

void View::setClipShape(PathFunction clip)
{
    // The shape changes, so the scene is told before clip_ is replaced; children are clipped only
    // while a clip shape is set.
    prepareGeometryChange();
    clip_ = std::move(clip);
    setFlag(ItemClipsChildrenToShape, static_cast<bool>(clip_));
    update();
}

void View::setClipped(bool clipped)
{
    if (clipped)
        setClipShape([](const QRectF& r) {
            QPainterPath p;
            p.addRect(r);
            return p;
        });
    else
        setClipShape({});
}

void View::clipShapeChanged()
{
    prepareGeometryChange();
    update();
}

QPainterPath View::shape() const
{
    // The shape function is called with the current rect, so the clip follows the view's size.
    if (clip_)
        return clip_(rect());
    return QGraphicsWidget::shape();
}

void View::setOnHover(std::function<void(bool)> onHover)
{
    onHover_ = std::move(onHover);
    // Hover events are only accepted while a handler is set.
    setAcceptHoverEvents(static_cast<bool>(onHover_));
}

void View::setOnTap(std::function<void()> onTap)
{
    onTap_ = std::move(onTap);
}

void View::hoverEnterEvent(QGraphicsSceneHoverEvent* event)
{
    QGraphicsWidget::hoverEnterEvent(event);
    // hovered_ drops repeated enters and leaves. The handler is copied, so it stays alive if it
    // replaces itself while running.
    if (hovered_)
        return;
    hovered_ = true;
    if (const auto onHover = onHover_)
        onHover(true);
}

void View::hoverLeaveEvent(QGraphicsSceneHoverEvent* event)
{
    QGraphicsWidget::hoverLeaveEvent(event);
    if (!hovered_)
        return;
    hovered_ = false;
    if (const auto onHover = onHover_)
        onHover(false);
}

void View::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    // Accepting the left press makes this view the grabber, so it receives the release.
    if (onTap_ && event->button() == Qt::LeftButton) {
        event->accept();
        return;
    }
    QGraphicsWidget::mousePressEvent(event);
}

void View::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    // A tap fires only when the release is inside the rect, so dragging out before release cancels
    // it.
    if (onTap_ && event->button() == Qt::LeftButton && rect().contains(event->pos())) {
        const auto onTap = onTap_;
        onTap();
        return;
    }
    QGraphicsWidget::mouseReleaseEvent(event);
}

void View::setLeaving(bool leaving)
{
    if (leaving_ == leaving)
        return;
    leaving_ = leaving;
    // takesPart depends on leaving_, so the parent lays out again.
    if (auto* parent = dynamic_cast<View*>(parentItem()))
        parent->setNeedsLayout();
}

bool View::takesPart(const View* view) const
{
    // isVisibleTo(this) asks whether the view is visible when this parent is shown, so the
    // parent's own visibility makes no difference.
    return view && !view->leaving_ && view->isVisibleTo(this);
}

QSizeF View::idealSize() const
{
    // The content is measured only when some axis has no fixed frame, and negative sizes become 0.
    // Example: content 80×20 with 8 px padding gives 96×36; with a frame width of 50 it gives
    // 50×36.
    if (idealCache_)
        return *idealCache_;
    QSizeF content;
    if (!frameWidth_ || !frameHeight_)
        content = contentSize();
    const qreal w = frameWidth_ ? *frameWidth_ : content.width() + padding_.left() + padding_.right();
    const qreal h = frameHeight_ ? *frameHeight_ : content.height() + padding_.top() + padding_.bottom();
    idealCache_ = QSizeF(std::max<qreal>(0, w), std::max<qreal>(0, h));
    return *idealCache_;
}

QSizeF View::sizeFor(const QSizeF& offered) const
{
    const QSizeF ideal = idealSize();
    qreal w = ideal.width();
    qreal h = ideal.height();
    // A flexible, unfixed axis takes the offered size when it lies in [0, unbounded). Example:
    // ideal 96×36, flexible horizontally, offered 300×500 gives 300×36.
    if (!frameWidth_ && isFlexible(Qt::Horizontal) && offered.width() >= 0 && offered.width() < unbounded)
        w = offered.width();
    if (!frameHeight_ && isFlexible(Qt::Vertical) && offered.height() >= 0 && offered.height() < unbounded)
        h = offered.height();
    return {w, h};
}

QSizeF View::contentSize() const
{
    return depthSize();
}

QSizeF View::depthSize() const
{
    // Subviews are stacked on top of each other, so the size is the largest width and largest
    // height among those taking part.
    QSizeF size;
    for (const View* v : subviews_) {
        if (takesPart(v))
            size = size.expandedTo(v->idealSize());
    }
    return size;
}

void View::layoutContent(const QRectF& rect)
{
    layoutDepth(rect, frameAlignment_);
}

void View::layoutDepth(const QRectF& rect, Qt::Alignment alignment)
{
    // Each subview gets its sizeFor the whole rect and is aligned within it.
    for (View* v : subviews_) {
        if (takesPart(v))
            v->setGeometry(aligned(v->sizeFor(rect.size()), rect, alignment));
    }
}

QRectF View::aligned(const QSizeF& size, const QRectF& in, Qt::Alignment alignment)
{
    // Centred by default; the left and top flags take precedence over right and bottom. Example:
    // 20×10 in (0, 0, 100, 50) with AlignRight|AlignVCenter gives x 80, y 20.
    qreal x = in.left() + (in.width() - size.width()) / 2;
    if (alignment & Qt::AlignLeft)
        x = in.left();
    else if (alignment & Qt::AlignRight)
        x = in.right() - size.width();
    qreal y = in.top() + (in.height() - size.height()) / 2;
    if (alignment & Qt::AlignTop)
        y = in.top();
    else if (alignment & Qt::AlignBottom)
        y = in.bottom() - size.height();
    return {QPointF(x, y), size};
}

QRectF View::contentRect() const
{
    return rect().marginsRemoved(padding_);
}

void View::setGeometry(const QRectF& rect)
{
    // Any call that does not come from sizeToFit marks the view as sized by its owner, so
    // layoutRootNow stops giving it its ideal size. A move with no change of size does not lay it
    // out again unless it is dirty.
    if (!autoSizing_)
        sizedByOwner_ = true;
    const QSizeF before = size();
    QGraphicsWidget::setGeometry(rect);
    if (size() != before || layoutDirty_)
        layoutNow();
}

void View::layoutNow()
{
    // laying_ blocks re-entry from a child's setNeedsLayout during layout. The layers come after
    // the content, and the transform comes last because its anchor depends on the current size.
    if (laying_)
        return;
    laying_ = true;
    layoutDirty_ = false;
    layoutContent(contentRect());
    layoutLayers();
    updateTransform();
    laying_ = false;
}

void View::layoutLayers()
{
    const QRectF r = rect();
    if (background_)
        background_->setGeometry(r);
    for (const Overlay& o : overlays_)
        o.view->setGeometry(aligned(o.view->sizeFor(r.size()), r, o.alignment));
}

void View::sizeToFit()
{
    // autoSizing_ keeps this resize from marking the view as sized by its owner; layoutNow then
    // runs even if the size did not change.
    autoSizing_ = true;
    resize(idealSize());
    autoSizing_ = false;
    layoutNow();
}

void View::invalidateUp()
{
    // Clears the caches and marks dirty this view and each ancestor, stopping after an ancestor
    // with both sides fixed or one that is leaving; that ancestor is cleared too.
    for (View* v = this; v; v = dynamic_cast<View*>(v->parentItem())) {
        v->idealCache_.reset();
        v->flexCache_.reset();
        v->layoutDirty_ = true;
        // A fixed frame does not change size with its content: the views above keep their layout.
        if (v != this && v->frameWidth_ && v->frameHeight_)
            break;
        if (v != this && v->isLeaving())
            break;
    }
}

View* View::layoutRoot()
{
    // Climbs through views that are subviews of their parent. It stops at an ancestor with both
    // sides fixed (never the starting view itself), at the parent of a layer or free child, or at
    // the top of the tree.
    View* v = this;
    while (true) {
        if (v->frameWidth_ && v->frameHeight_ && v != this)
            return v;
        auto* parent = dynamic_cast<View*>(v->parentItem());
        if (!parent)
            return v;
        // Layers and free children do not size their parent.
        const auto& list = parent->subviews_;
        if (std::find(list.begin(), list.end(), v) == list.end())
            return parent;
        v = parent;
    }
}

void View::setNeedsLayout()
{
    invalidateUp();
    View* root = layoutRoot();
    // Inside a Batch the root is queued once and laid out when the batch ends.
    if (batchDepth > 0) {
        auto& pending = pendingRoots();
        if (std::none_of(pending.begin(), pending.end(), [root](const QPointer<View>& p) { return p == root; }))
            pending.emplace_back(root);
        return;
    }
    root->layoutRootNow();
}

void View::layoutRootNow()
{
    // Only a view with no View parent reports changes to its ideal size through idealSizeChanged.
    const bool topLevel = !dynamic_cast<View*>(parentItem());
    if (topLevel) {
        const QSizeF ideal = idealSize();
        if (ideal != lastRootIdeal_) {
            lastRootIdeal_ = ideal;
            Q_EMIT idealSizeChanged();
        }
        // Nobody sizes this view: it takes its ideal size.
        if (!sizedByOwner_) {
            sizeToFit();
            return;
        }
    }
    layoutNow();
}

View::Batch::Batch()
{
    ++batchDepth;
}

View::Batch::~Batch()
{
    // Only the outermost Batch lays out. The list is emptied first, and because the depth is
    // already 0, any setNeedsLayout during these layouts runs straight away.
    if (--batchDepth > 0)
        return;
    std::vector<QPointer<View>> roots;
    roots.swap(pendingRoots());
    for (const QPointer<View>& root : roots) {
        if (root)
            root->layoutRootNow();
    }
}

QSizeF View::sizeHint(Qt::SizeHint which, const QSizeF&) const
{
    // Qt bounds every geometry by the minimum and maximum hints; the layout
    // here is ours, so they must never get in its way.
    switch (which) {
    case Qt::MinimumSize:
        return {0, 0};
    case Qt::MaximumSize:
        return {unbounded, unbounded};
    default:
        return idealSize();
    }
}

QVariant View::itemChange(GraphicsItemChange change, const QVariant& value)
{
    // A new parent can change flexibility and size, so this view's caches are cleared.
    if (change == ItemParentHasChanged) {
        idealCache_.reset();
        flexCache_.reset();
    }
    // A hidden item or one taken off its scene never hears the pointer leave:
    // it counts as left, so the next entry is an entry again.
    if ((change == ItemVisibleHasChanged && !value.toBool()) || change == ItemSceneHasChanged)
        hovered_ = false;
    // Showing or hiding a subview changes whether it takes part, so its parent lays out again.
    if (change == ItemVisibleHasChanged) {
        if (auto* parent = dynamic_cast<View*>(parentItem())) {
            const auto& list = parent->subviews_;
            if (std::find(list.begin(), list.end(), this) != list.end())
                parent->setNeedsLayout();
        }
    }
    return QGraphicsWidget::itemChange(change, value);
}

} // namespace ui
