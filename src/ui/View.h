#pragma once

#include <QGraphicsWidget>
#include <QMarginsF>
#include <QPainterPath>

#include <functional>
#include <optional>
#include <vector>

namespace ui {

// The base of every view: a graphics widget that measures itself and places
// its subviews the way the declarative toolkit does. A view's size is its
// fixed frame where one is set, else its content's ideal size plus padding;
// a flexible axis takes all the room its parent offers. Backgrounds and
// overlays are layers sized to the view. Layout is synchronous: a change of
// content lays out the affected tree at once, so what a test reads right
// after a change is what the screen shows.
class View : public QGraphicsWidget {
    Q_OBJECT
public:
    // An outline in a view's own rectangle.
    using PathFunction = std::function<QPainterPath(const QRectF&)>;

    explicit View(QGraphicsItem* parent = nullptr);
    ~View() override;

    // .frame(width:height:alignment:): fixed sizes along the given axes.
    void setFrame(std::optional<qreal> width, std::optional<qreal> height);
    std::optional<qreal> frameWidth() const { return frameWidth_; }
    std::optional<qreal> frameHeight() const { return frameHeight_; }
    // .frame(maxWidth: .infinity, maxHeight: .infinity)
    void setFlexible(bool horizontal, bool vertical);
    bool isFlexible(Qt::Orientation orientation) const;
    // Where the content sits inside a frame larger than it (centre by default).
    void setFrameAlignment(Qt::Alignment alignment);
    Qt::Alignment frameAlignment() const { return frameAlignment_; }

    // .padding: inside the frame, around the content.
    void setPadding(qreal all);
    void setPadding(const QMarginsF& padding);
    const QMarginsF& padding() const { return padding_; }

    // Subviews laid out by this view (a stack's items, a ZStack's layers).
    void addSubview(View* view);
    void insertSubview(int index, View* view);
    // Takes the view out of the layout and deletes it.
    void removeSubview(View* view);
    const std::vector<View*>& subviews() const { return subviews_; }

    // .background(_:) and .overlay(_:alignment:): layers sized to this view.
    void setBackground(View* layer);
    View* background() const { return background_; }
    void addOverlay(View* layer, Qt::Alignment alignment = Qt::AlignCenter);

    // .scaleEffect and .offset: drawing only; the layout does not see them.
    // The anchor is a unit point of the view (0.5, 0 is the top centre).
    void setScaleEffect(qreal sx, qreal sy, QPointF anchor = QPointF(0.5, 0.5));
    void setOffset(QPointF offset);
    QPointF offset() const { return offset_; }
    QPointF scaleEffect() const { return scale_; }

    // .clipShape(_:) and .clipped(): subviews are cut to the outline (or the
    // view's rectangle), and so is what takes the pointer.
    void setClipShape(PathFunction clip);
    void setClipped(bool clipped);
    // Call when the state the clip outline reads has changed.
    void clipShapeChanged();
    QPainterPath shape() const override;

    // .onHover and .onTapGesture: the pointer entering (true) or leaving
    // (false) the view's hit area, and a click in it.
    void setOnHover(std::function<void(bool)> onHover);
    void setOnTap(std::function<void()> onTap);
    bool isHovered() const { return hovered_; }

    // A view on its way out (removal transition) keeps its place on screen
    // but no longer takes room in its parent's layout.
    void setLeaving(bool leaving);
    bool isLeaving() const { return leaving_; }

    // The size this view asks for.
    QSizeF idealSize() const;
    // The size it takes when offered the given room.
    QSizeF sizeFor(const QSizeF& offered) const;
    // Sets the geometry to the ideal size. A top-level view whose geometry
    // nobody has set does this by itself whenever its content changes.
    void sizeToFit();
    // Lays out the subtree now.
    void layoutNow();
    // Content changed: measure again and lay out the affected tree.
    void setNeedsLayout();

    // Text-like content may be squeezed below its ideal size along the main axis.
    virtual bool isCompressible() const { return compressible_; }
    // A container of text that gives way as its text would.
    void setCompressible(bool compressible) { compressible_ = compressible; }

    QRectF contentRect() const;
    void setGeometry(const QRectF& rect) override;
    using QGraphicsWidget::setGeometry;

Q_SIGNALS:
    // A top-level view's ideal size changed (its owner may want to resize it).
    void idealSizeChanged();

public:
    // Batches layouts: within a batch, trees are laid out once, at its end.
    class Batch {
    public:
        Batch();
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;
    };

protected:
    // The ideal size of the content, without padding. Default: the subviews stacked in depth.
    virtual QSizeF contentSize() const;
    // Places the subviews in the content rectangle. Default: stacked in depth, aligned by frameAlignment().
    virtual void layoutContent(const QRectF& rect);
    // Whether some content wants all the room along the axis. Default: a flexible subview.
    virtual bool hasFlexibleContent(Qt::Orientation orientation) const;

    QSizeF sizeHint(Qt::SizeHint which, const QSizeF& constraint = QSizeF()) const override;
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;
    void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;

    // A view that draws beyond its rectangle (its boundingRect() is larger)
    // calls this first in its destructor. The scene's index must drop the
    // item by the bounds it was filed under; once the base destructors run,
    // the bounds shrink to the rectangle and an entry for the rest would be
    // left pointing at freed memory.
    void leaveSceneIndex() { prepareGeometryChange(); }

    // Places a child of the given size in a rectangle by an alignment.
    static QRectF aligned(const QSizeF& size, const QRectF& in, Qt::Alignment alignment);
    // Depth-stacking helpers shared by the default layout and ZStack.
    QSizeF depthSize() const;
    void layoutDepth(const QRectF& rect, Qt::Alignment alignment);
    bool takesPart(const View* view) const;

private:
    void invalidateUp();
    void layoutRootNow();
    void layoutLayers();
    void updateTransform();
    View* layoutRoot();

    std::optional<qreal> frameWidth_;
    std::optional<qreal> frameHeight_;
    bool flexibleWidth_ = false;
    bool flexibleHeight_ = false;
    Qt::Alignment frameAlignment_ = Qt::AlignCenter;
    QMarginsF padding_;

    std::vector<View*> subviews_;
    View* background_ = nullptr;
    struct Overlay {
        View* view;
        Qt::Alignment alignment;
    };
    std::vector<Overlay> overlays_;

    PathFunction clip_;
    std::function<void(bool)> onHover_;
    std::function<void()> onTap_;
    bool hovered_ = false;
    QPointF scale_{1, 1};
    QPointF scaleAnchor_{0.5, 0.5};
    QPointF offset_;
    bool leaving_ = false;
    bool compressible_ = false;

    mutable std::optional<QSizeF> idealCache_;
    mutable std::optional<std::pair<bool, bool>> flexCache_;
    QSizeF lastRootIdeal_{-1, -1};
    bool layoutDirty_ = true;
    bool sizedByOwner_ = false;
    bool autoSizing_ = false;
    bool laying_ = false;
};

} // namespace ui
