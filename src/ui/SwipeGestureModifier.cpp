/*
 * Turns scroll events into back and forward callbacks. wheelEvent() converts the Qt event to a
 * platform ScrollEvent and then ignores it, so the event still reaches other items. scrollWheel()
 * fires at most one action per event, and only at the start of a gesture or of its momentum.
 * onSwipe() reuses a modifier already set as the view's background and only swaps its actions.
 */
#include "ui/SwipeGestureModifier.h"

#include "platform/Log.h"

#include <QGraphicsSceneWheelEvent>

#include <cmath>

SwipeGestureModifier::SwipeGestureModifier(Action onSwipeBack, Action onSwipeForward, QGraphicsItem* parent) : ui::View(parent)
{
    setObjectName(QStringLiteral("SwipeGestureModifier"));
    update(std::move(onSwipeBack), std::move(onSwipeForward));
}

void SwipeGestureModifier::update(Action onSwipeBack, Action onSwipeForward)
{
    onSwipeBack_ = std::move(onSwipeBack);
    onSwipeForward_ = std::move(onSwipeForward);
}

void SwipeGestureModifier::scrollWheel(const platform::ScrollEvent& event)
{
    const double dx = std::abs(event.deltaX);
    const double dy = std::abs(event.deltaY);
    // The horizontal part must beat both the vertical part and minDelta. For example, deltaX 10
    // with deltaY 3 passes, while deltaX 10 with deltaY 12 does not.
    if (!(dx > dy && dx > minDelta))
        return;
    using Phase = platform::ScrollEvent::Phase;
    // Only the first event of a gesture or of its momentum counts, so one swipe calls its action
    // once rather than once per event.
    if (event.phase != Phase::began && event.momentumPhase != Phase::began)
        return;
    if (event.deltaX > 0) {
        platform::log(QStringLiteral("Swipe Back Detected"));
        // The action is copied before the call, so the copy stays alive even if the action calls
        // update() and replaces itself.
        if (const auto back = onSwipeBack_)
            back();
    } else {
        platform::log(QStringLiteral("Swipe Forward Detected"));
        if (const auto forward = onSwipeForward_)
            forward();
    }
}

void SwipeGestureModifier::wheelEvent(QGraphicsSceneWheelEvent* event)
{
    scrollWheel(platform::ScrollEvent::from(*event));
    event->ignore();
}

void onSwipe(ui::View* view, SwipeGestureModifier::Action back, SwipeGestureModifier::Action forward)
{
    if (!view)
        return;
    if (auto* existing = dynamic_cast<SwipeGestureModifier*>(view->background())) {
        existing->update(std::move(back), std::move(forward));
        return;
    }
    view->setBackground(new SwipeGestureModifier(std::move(back), std::move(forward)));
}
