#include "ui/TapArea.h"

#include "platform/Platform.h"

#include <QApplication>
#include <QGraphicsSceneMouseEvent>
#include <QPointer>
#include <QStyleHints>

namespace ui {

TapArea::TapArea(QGraphicsItem* parent) : View(parent)
{
    setAcceptedMouseButtons(Qt::LeftButton);
}

TapArea::~TapArea()
{
    pendingTap_.cancel();
}

double TapArea::doubleClickInterval()
{
    return QGuiApplication::styleHints()->mouseDoubleClickInterval() / 1000.0;
}

void TapArea::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    event->accept();
    dragged_ = false;
    secondClick_ = onDoubleTap_ && pendingTap_.isActive();
    if (secondClick_)
        pendingTap_.cancel();
}

void TapArea::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    if (dragged_ || !onDrag_ || !(event->buttons() & Qt::LeftButton))
        return;
    const QPointF moved = event->screenPos() - event->buttonDownScreenPos(Qt::LeftButton);
    if (moved.manhattanLength() < QApplication::startDragDistance())
        return;
    dragged_ = true;
    secondClick_ = false;
    const auto onDrag = onDrag_;
    onDrag(event);
}

void TapArea::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || dragged_ || !rect().contains(event->pos()))
        return;
    if (secondClick_) {
        secondClick_ = false;
        const auto onDoubleTap = onDoubleTap_;
        onDoubleTap();
        return;
    }
    if (!onDoubleTap_) {
        if (const auto onTap = onTap_)
            onTap();
        return;
    }
    QPointer<TapArea> self(this);
    pendingTap_ = platform::get<platform::Scheduler>().after(doubleClickInterval(), [self] {
        if (self && self->onTap_) {
            const auto onTap = self->onTap_;
            onTap();
        }
    });
}

} // namespace ui
