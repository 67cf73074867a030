#pragma once

#include "ui/View.h"

#include <QColor>

#include <functional>

namespace ui {

// A layer over everything in a host view, for a menu or an alert: it covers
// the host, places its content where asked (kept inside the host) and closes
// when a click lands outside the content. The host is the nearest ancestor
// marked as one, else the top-level view, so a popup is never cut by the
// scroll view its anchor sits in.
class Popup : public View {
    Q_OBJECT
public:
    // Where the content goes, in the host's coordinates, given its size.
    using Placement = std::function<QPointF(const QRectF& host, const QSizeF& content)>;

    // Opens over the anchor's host, which owns the popup from then on. A dim
    // colour shades the host behind the content.
    static Popup* open(View* anchor, View* content, Placement placement, QColor dim = Qt::transparent);
    static void markHost(View* view);
    static View* hostOf(View* view);
    // The popup open over the host, if any.
    static Popup* openOver(View* host);

    // Takes the popup (and its content) away; onClose runs once.
    void close();
    bool isOpen() const { return open_; }
    // Whether a click outside the content closes the popup (a menu) or is
    // only swallowed (an alert waiting for its answer).
    void setDismissible(bool dismissible) { dismissible_ = dismissible; }
    void setOnClose(std::function<void()> onClose) { onClose_ = std::move(onClose); }
    View* content() const { return content_; }

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    // Room kept between the content and the host's edges.
    static constexpr qreal margin = 4;

protected:
    Popup(View* content, Placement placement, QColor dim);
    QSizeF contentSize() const override { return {0, 0}; }
    bool hasFlexibleContent(Qt::Orientation) const override { return true; }
    void layoutContent(const QRectF& rect) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    void wheelEvent(QGraphicsSceneWheelEvent* event) override;

private:
    View* content_;
    Placement placement_;
    QColor dim_;
    std::function<void()> onClose_;
    bool open_ = true;
    bool pressedOutside_ = false;
    bool dismissible_ = true;
};

} // namespace ui
