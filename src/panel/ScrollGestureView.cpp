/*
 * Wraps a view's wheel events as ui::ScrollEvent and hands them, with the four stored callbacks,
 * to panel::handleScrollGesture, which reports each scroll and picks out sideways swipes. The
 * constructor fills the callbacks through update, so the owner can swap them later without making
 * a new view.
 */
#include "panel/ScrollGestureView.h"

#include "panel/SwipeRules.h"

#include <QGraphicsSceneWheelEvent>


ScrollGestureView::ScrollGestureView(std::function<void(const ui::ScrollEvent&)> onScroll, Action onSwipeBack,
    Action onSwipeLeft, Action onSwipeRight, QGraphicsItem* parent)
    : ui::View(parent)
{
    setObjectName(QStringLiteral("ScrollGestureView"));
    update(std::move(onScroll), std::move(onSwipeBack), std::move(onSwipeLeft), std::move(onSwipeRight));
}

void ScrollGestureView::update(std::function<void(const ui::ScrollEvent&)> onScroll, Action onSwipeBack, Action onSwipeLeft,
    Action onSwipeRight)
{
    onScroll_ = std::move(onScroll);
    onSwipeBack_ = std::move(onSwipeBack);
    onSwipeLeft_ = std::move(onSwipeLeft);
    onSwipeRight_ = std::move(onSwipeRight);
}

void ScrollGestureView::scrollWheel(const ui::ScrollEvent& event)
{
    // Copies: a callback may rebuild the view that holds this one.
    panel::handleScrollGesture(event, {onScroll_, onSwipeBack_, onSwipeLeft_, onSwipeRight_});
}

void ScrollGestureView::wheelEvent(QGraphicsSceneWheelEvent* event)
{
    scrollWheel(ui::ScrollEvent::from(*event));
    // Ignoring the event leaves it free to go on to other items, so this view watches the scroll
    // without taking it.
    event->ignore();
}
