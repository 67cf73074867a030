/*
 * Takes every scroll event that reaches it and passes it to onScroll. At the start of a gesture or
 * of its momentum, a clearly horizontal event also fires the right action, or the left action
 * followed by back. The callbacks are copied before any of them runs, so one that rebuilds the
 * view cannot destroy the others.
 */
#include "ui/ScrollGestureView.h"

#include <QGraphicsSceneWheelEvent>

#include <cmath>

ScrollGestureView::ScrollGestureView(std::function<void(const platform::ScrollEvent&)> onScroll, Action onSwipeBack,
    Action onSwipeLeft, Action onSwipeRight, QGraphicsItem* parent)
    : ui::View(parent)
{
    setObjectName(QStringLiteral("ScrollGestureView"));
    update(std::move(onScroll), std::move(onSwipeBack), std::move(onSwipeLeft), std::move(onSwipeRight));
}

void ScrollGestureView::update(std::function<void(const platform::ScrollEvent&)> onScroll, Action onSwipeBack, Action onSwipeLeft,
    Action onSwipeRight)
{
    onScroll_ = std::move(onScroll);
    onSwipeBack_ = std::move(onSwipeBack);
    onSwipeLeft_ = std::move(onSwipeLeft);
    onSwipeRight_ = std::move(onSwipeRight);
}

void ScrollGestureView::scrollWheel(const platform::ScrollEvent& event)
{
    // Copies: a callback may rebuild the view that holds this one.
    const auto onScroll = onScroll_;
    const auto back = onSwipeBack_;
    const auto left = onSwipeLeft_;
    const auto right = onSwipeRight_;
    if (onScroll)
        onScroll(event);
    // For example, dx = -20 and dy = 3 counts as a swipe, but dx = -20 and dy = 12 does not.
    const bool sideways = std::abs(event.deltaX) > swipeMinDelta && std::abs(event.deltaY) < swipeMaxCross;
    if (!sideways)
        return;
    using Phase = platform::ScrollEvent::Phase;
    // Only beginning phases count, so one swipe fires once rather than on every event of the
    // gesture.
    if (event.phase != Phase::began && event.momentumPhase != Phase::began)
        return;
    if (event.deltaX > 0) {
        if (right)
            right();
    } else {
        if (left)
            left();
        if (back)
            back();
    }
}

void ScrollGestureView::wheelEvent(QGraphicsSceneWheelEvent* event)
{
    scrollWheel(platform::ScrollEvent::from(*event));
    // Ignoring the event lets it go on to the items beneath, such as a scroll view.
    event->ignore();
}
