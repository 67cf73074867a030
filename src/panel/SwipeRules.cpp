/*
 * Holds two swipe detectors over scroll events, and each acts only on an event that opens a
 * gesture.
 */
#include "panel/SwipeRules.h"

#include "platform/Log.h"

#include <cmath>

namespace panel {

bool startsGesture(const ui::ScrollEvent& event)
{
    return event.phase == ui::ScrollEvent::Phase::began || event.momentumPhase == ui::ScrollEvent::Phase::began;
}

void handleScrollGesture(const ui::ScrollEvent& event, const ScrollGestureCallbacks& callbacks)
{
    if (callbacks.onScroll)
        callbacks.onScroll(event);
    // For example, deltaX -20 with deltaY 3 is sideways; deltaX 20 with deltaY 12 is not.
    const bool sideways = std::abs(event.deltaX) > 15 && std::abs(event.deltaY) < 10;
    if (!sideways || !startsGesture(event))
        return;
    if (event.deltaX > 0) {
        if (callbacks.onSwipeRight)
            callbacks.onSwipeRight();
        return;
    }
    // A leftward swipe calls both onSwipeLeft and then onSwipeBack.
    if (callbacks.onSwipeLeft)
        callbacks.onSwipeLeft();
    if (callbacks.onSwipeBack)
        callbacks.onSwipeBack();
}

void handleSwipeModifier(const ui::ScrollEvent& event, const std::function<void()>& onSwipeBack,
    const std::function<void()>& onSwipeForward)
{
    constexpr double minDelta = 8;
    const double dx = std::abs(event.deltaX);
    const double dy = std::abs(event.deltaY);
    // For example, dx 9 with dy 2 passes. dx 8 fails, because minDelta is exclusive. dx must also
    // exceed dy.
    if (!(dx > dy && dx > minDelta) || !startsGesture(event))
        return;
    if (event.deltaX > 0) {
        platform::log(QStringLiteral("Swipe Back Detected"));
        if (onSwipeBack)
            onSwipeBack();
    } else {
        platform::log(QStringLiteral("Swipe Forward Detected"));
        if (onSwipeForward)
            onSwipeForward();
    }
}

} // namespace panel
