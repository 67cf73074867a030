/*
 * A launcher icon that acts as both drag source and drop target. A left press that moves past the
 * platform's drag distance starts startDrag. beginDrag records the id in the shared draggedItem
 * binding and builds the payload. After the blocking drag ends, the icon sends a pointer move and
 * clears that binding through endDrag. A press and release on the icon with no drag in between
 * runs the action. Drags that carry mimeType are handed to a ReorderDropDelegate built from the
 * item, the order binding and the dragged-item binding.
 */
#include "home/DraggableAppIcon.h"

#include "ui/Colors.h"
#include "ui/Shape.h"
#include "ui/Symbol.h"
#include "ui/SymbolTable.h"

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QDrag>
#include <QGraphicsSceneDragDropEvent>
#include <QGraphicsSceneMouseEvent>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QWidget>

#include <cmath>

namespace {

const ui::Font iconFont = ui::Font::system(14, ui::Font::Weight::bold);

QColor glyphColor()
{
    return ui::colors::withOpacity(Qt::white, 0.8);
}

QColor circleColor()
{
    return ui::colors::withOpacity(Qt::white, 0.1);
}

} // namespace

DraggableAppIcon::DraggableAppIcon(QString item, ui::Binding<QStringList> items,
    ui::Binding<std::optional<QString>> draggedItem, std::function<void()> onAction, QString iconName, QGraphicsItem* parent)
    : ui::View(parent), item_(std::move(item)), items_(std::move(items)), draggedItem_(std::move(draggedItem)),
      onAction_(std::move(onAction)), iconName_(std::move(iconName)), symbol_(new ui::Symbol(iconName_, iconFont, glyphColor()))
{
    setObjectName(QStringLiteral("DraggableAppIcon.") + item_);
    setAcceptedMouseButtons(Qt::LeftButton);
    setAcceptDrops(true);
    auto* circle = ui::Shape::circle();
    circle->setFill(circleColor());
    setBackground(circle);
    addSubview(symbol_);
    setPadding(6);
}

void DraggableAppIcon::update(QString item, std::function<void()> onAction, QString iconName)
{
    // The object name follows the item, since the row reuses icons for other ids.
    if (item != item_) {
        item_ = std::move(item);
        setObjectName(QStringLiteral("DraggableAppIcon.") + item_);
    }
    onAction_ = std::move(onAction);
    // The symbol is renamed only when the name really changes.
    if (iconName != iconName_) {
        iconName_ = std::move(iconName);
        symbol_->setName(iconName_);
    }
}

QMimeData* DraggableAppIcon::beginDrag()
{
    draggedItem_.set(item_);
    auto* data = new QMimeData;
    // The id goes out twice: as UTF-8 under mimeType, which isLauncherDrag checks, and as plain
    // text.
    data->setData(mimeType, item_.toUtf8());
    data->setText(item_);
    return data;
}

void DraggableAppIcon::endDrag(const ui::Binding<std::optional<QString>>& draggedItem)
{
    // The binding is written only when it holds an id, so an empty one is left alone.
    if (draggedItem.get())
        draggedItem.set(std::nullopt);
}

bool DraggableAppIcon::isLauncherDrag(const QMimeData* data)
{
    return data && data->hasFormat(mimeType);
}

// ---- pointer

void DraggableAppIcon::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    pressed_ = true;
    event->accept();
}

void DraggableAppIcon::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    if (!pressed_)
        return;
    // Distance is the Manhattan length in screen coordinates from where the left button went down.
    const QPoint moved = event->screenPos() - event->buttonDownScreenPos(Qt::LeftButton);
    if (moved.manhattanLength() >= QApplication::startDragDistance())
        startDrag(event);
}

void DraggableAppIcon::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    // A click needs the press recorded and a left release inside the icon's rect. Releasing
    // outside, or after a drag has started, runs nothing.
    const bool click = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->pos());
    pressed_ = false;
    if (click && onAction_) {
        // The action may take the home tab, and this icon with it, off the screen.
        const auto action = onAction_;
        action();
    }
}

void DraggableAppIcon::ungrabMouseEvent(QEvent*)
{
    // A lost grab forgets the press, so no later release can count as a click.
    pressed_ = false;
}

void DraggableAppIcon::startDrag(QGraphicsSceneMouseEvent* event)
{
    // The press is cleared first, so the release that ends the drag is not taken for a click.
    pressed_ = false;
    QWidget* source = event->widget();
    if (!source)
        return;
    const QTransform t = deviceTransform(QTransform());
    // The square root of the determinant of the device transform gives its uniform scale. Example:
    // an item scaled 1.5 on a screen with pixel ratio 2 gives a ratio of 3, which falls inside the
    // 0.5 to 4 clamp.
    const qreal scale = std::sqrt(std::abs(t.m11() * t.m22() - t.m12() * t.m21()));
    const qreal ratio = std::clamp(scale * source->devicePixelRatioF(), 0.5, 4.0);

    auto* drag = new QDrag(source);
    drag->setMimeData(beginDrag());
    QPixmap image = dragImage(ratio);
    // The image is drawn at ratio pixels per point and then tagged with the screen's pixel ratio.
    // With the numbers above, a 40-point icon becomes 120 pixels shown as 60 logical pixels,
    // matching its 40 * 1.5 on screen.
    image.setDevicePixelRatio(source->devicePixelRatioF());
    drag->setPixmap(image);
    // The press point is converted the same way, so the pointer keeps its spot on the image.
    drag->setHotSpot((event->pos() * ratio / source->devicePixelRatioF()).toPoint());
    // The icon (and the whole tab) may be gone when the drag returns; the
    // shared flag is not, so it is cleared through a copy of its binding.
    const ui::Binding<std::optional<QString>> dragged = draggedItem_;
    const QPointer<QWidget> viewport = source;
    // exec blocks until the drop or cancel. After it, only the local copies are used, never this
    // icon.
    drag->exec(Qt::MoveAction);
    // The drag held the pointer; the views under it learn where it is now
    // before the drag counts as over.
    if (viewport) {
        const QPoint at = viewport->mapFromGlobal(QCursor::pos());
        // The move is sent only when the pointer ended up over the same viewport.
        if (viewport->rect().contains(at)) {
            QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(QCursor::pos()), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(viewport, &move);
        }
    }
    endDrag(dragged);
}

QPixmap DraggableAppIcon::dragImage(qreal ratio) const
{
    const QSizeF size = this->size();
    // The pixmap is kept at least 1 by 1 pixel, so an icon with no size still yields one.
    QPixmap pixmap((size * ratio).toSize().expandedTo(QSize(1, 1)));
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // From here on, painting is in points; the ratio makes the pixels sharp.
    p.scale(ratio, ratio);
    const QRectF r(QPointF(), size);
    // The panel's dark fill under the faint circle, so the icon shows over any desktop.
    const QPainterPath circle = ui::Shape::circlePath(r);
    p.fillPath(circle, QColor(12, 12, 12, 240));
    p.fillPath(circle, circleColor());
    const qreal side = ui::Symbol::boxSide(iconFont.size);
    const QRectF box(r.center().x() - side / 2, r.center().y() - side / 2, side, side);
    // The glyph is rendered at the same ratio in a square box of the symbol's side, centred in the
    // circle.
    p.drawImage(box, ui::SymbolTable::instance().image(iconName_, side, iconFont.weight, glyphColor(), ratio));
    return pixmap;
}

// ---- drop target

void DraggableAppIcon::dragEnterEvent(QGraphicsSceneDragDropEvent* event)
{
    // Other drags are ignored so they can reach whatever lies beneath.
    if (!isLauncherDrag(event->mimeData())) {
        event->ignore();
        return;
    }
    // Only entering tells the delegate that the drop entered. Every drag event takes its action
    // from dropUpdated.
    dropDelegate().dropEntered();
    event->setDropAction(ReorderDropDelegate::dropUpdated());
    event->accept();
}

void DraggableAppIcon::dragMoveEvent(QGraphicsSceneDragDropEvent* event)
{
    if (!isLauncherDrag(event->mimeData())) {
        event->ignore();
        return;
    }
    event->setDropAction(ReorderDropDelegate::dropUpdated());
    event->accept();
}

void DraggableAppIcon::dropEvent(QGraphicsSceneDragDropEvent* event)
{
    if (!isLauncherDrag(event->mimeData())) {
        event->ignore();
        return;
    }
    // The delegate performs the reorder. The dragged-item binding is cleared later, by the
    // source's endDrag.
    dropDelegate().performDrop();
    event->setDropAction(ReorderDropDelegate::dropUpdated());
    event->accept();
}
