#include "ui/Popup.h"

#include <QGraphicsSceneMouseEvent>
#include <QGraphicsSceneWheelEvent>
#include <QPainter>

#include <algorithm>

namespace ui {

namespace {
const char* const hostProperty = "ui.popupHost";
}

Popup::Popup(View* content, Placement placement, QColor dim) : content_(content), placement_(std::move(placement)), dim_(dim)
{
    setObjectName(QStringLiteral("Popup"));
    setFlag(ItemHasNoContents, dim_.alpha() == 0);
    setAcceptedMouseButtons(Qt::LeftButton | Qt::RightButton);
    // Views beneath do not light up under the pointer while a popup is open.
    setAcceptHoverEvents(true);
    addSubview(content);
}

void Popup::markHost(View* view)
{
    if (view)
        view->setProperty(hostProperty, true);
}

View* Popup::hostOf(View* view)
{
    View* top = view;
    for (View* v = view; v; v = dynamic_cast<View*>(v->parentItem())) {
        if (v->property(hostProperty).toBool())
            return v;
        top = v;
    }
    return top;
}

Popup* Popup::openOver(View* host)
{
    if (!host)
        return nullptr;
    for (QGraphicsItem* child : host->childItems()) {
        auto* popup = dynamic_cast<Popup*>(child);
        if (popup && popup->isOpen())
            return popup;
    }
    return nullptr;
}

Popup* Popup::open(View* anchor, View* content, Placement placement, QColor dim)
{
    View* host = hostOf(anchor);
    if (!host || !content)
        return nullptr;
    // One popup at a time, as menus and alerts go.
    if (Popup* previous = openOver(host))
        previous->close();
    auto* popup = new Popup(content, std::move(placement), dim);
    host->addOverlay(popup, Qt::AlignTop | Qt::AlignLeft);
    popup->setZValue(1000);
    return popup;
}

void Popup::close()
{
    if (!open_)
        return;
    open_ = false;
    setVisible(false);
    // The click that closes it may still be on its way through the content.
    deleteLater();
    if (auto onClose = std::move(onClose_))
        onClose();
}

void Popup::layoutContent(const QRectF& rect)
{
    if (!content_ || !takesPart(content_))
        return;
    const QSizeF size = content_->idealSize();
    const QRectF room = rect.adjusted(margin, margin, -margin, -margin);
    QPointF at = placement_ ? placement_(rect, size) : room.center() - QPointF(size.width() / 2, size.height() / 2);
    // Keep it inside the host; too large a content starts at the top left.
    at.setX(std::max(room.left(), std::min(at.x(), room.right() - size.width())));
    at.setY(std::max(room.top(), std::min(at.y(), room.bottom() - size.height())));
    content_->setGeometry(QRectF(at, size));
}

void Popup::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    // A click outside the content closes the popup and goes no further; one
    // on the content's own background does nothing.
    pressedOutside_ = !(content_ && content_->geometry().contains(event->pos()));
    event->accept();
}

void Popup::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    event->accept();
    if (pressedOutside_ && dismissible_)
        close();
}

void Popup::wheelEvent(QGraphicsSceneWheelEvent* event)
{
    // What lies beneath stays where it is while the popup is open.
    event->accept();
}

void Popup::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    if (dim_.alpha() > 0)
        painter->fillRect(rect(), dim_);
}

} // namespace ui
