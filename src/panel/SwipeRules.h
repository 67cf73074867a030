#pragma once

#include "ui/ScrollEvent.h"

#include <functional>

namespace panel {

// The scroll gesture bridge: reports every scroll, and at the start of a
// gesture a strong sideways movement as a swipe right, or left and then back.
struct ScrollGestureCallbacks {
    std::function<void(const ui::ScrollEvent&)> onScroll;
    std::function<void()> onSwipeBack;
    std::function<void()> onSwipeLeft;
    std::function<void()> onSwipeRight;
};
void handleScrollGesture(const ui::ScrollEvent& event, const ScrollGestureCallbacks& callbacks);

// The swipe modifier: a detector of its own, where a positive sideways delta
// means back. Logs the swipe it sees even without a callback.
void handleSwipeModifier(const ui::ScrollEvent& event, const std::function<void()>& onSwipeBack,
    const std::function<void()>& onSwipeForward);

// Whether the event opens a gesture: its phase began, or else its momentum phase.
bool startsGesture(const ui::ScrollEvent& event);

} // namespace panel
