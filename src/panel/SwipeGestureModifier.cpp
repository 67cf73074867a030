/*
 * Sets up a background view that sends wheel events through panel::handleSwipeModifier to back and
 * forward callbacks. onSwipe attaches such a modifier to a view. Calling it again on the same view
 * only replaces the callbacks.
 */
#include "panel/SwipeGestureModifier.h"

#include "panel/SwipeRules.h"

#include <QGraphicsSceneWheelEvent>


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

void SwipeGestureModifier::scrollWheel(const ui::ScrollEvent& event)
{
    // Copies: a callback may rebuild the view that holds this one.
    const auto back = onSwipeBack_;
    const auto forward = onSwipeForward_;
    panel::handleSwipeModifier(event, back, forward);
}

void SwipeGestureModifier::wheelEvent(QGraphicsSceneWheelEvent* event)
{
    scrollWheel(ui::ScrollEvent::from(*event));
    // Ignoring the event lets it go on to other items after the swipe check.
    event->ignore();
}

void onSwipe(ui::View* view, SwipeGestureModifier::Action back, SwipeGestureModifier::Action forward)
{
    if (!view)
        return;
    // dynamic_cast gives null for a background of another type, and that view gets a new modifier
    // set as its background.
    if (auto* existing = dynamic_cast<SwipeGestureModifier*>(view->background())) {
        existing->update(std::move(back), std::move(forward));
        return;
    }
    view->setBackground(new SwipeGestureModifier(std::move(back), std::move(forward)));
}
