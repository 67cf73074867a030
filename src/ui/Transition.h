#pragma once

#include "ui/Animation.h"

#include <functional>

namespace ui {

class View;

// How a view comes and goes when it is inserted into or removed from the
// tree (.transition(.opacity), .move(edge: .top).combined(with: .opacity)).
// The motion uses the animation of the change that caused it; with none the
// view appears or disappears at once.
struct Transition {
    bool fade = true;
    bool moveFromTop = false;
    // The size it grows from (and shrinks to), about its centre; 1 for none.
    double scaleFrom = 1;
    bool moveFromLeading = false;

    static Transition opacity() { return {true, false}; }
    static Transition moveTopWithOpacity() { return {true, true}; }
    static Transition opacityAndScale(double from) { return {true, false, from}; }
    static Transition moveLeadingWithOpacity() { return {true, false, 1, true}; }

    // Shows the view, bringing it in.
    static void insert(View* view, const Transition& transition, const Animation& animation);
    // Takes the view out: it stops taking room at once, then leaves; `removed`
    // runs when it is gone (hide or delete it there). A view inserted again
    // before it has gone comes back from where it is.
    static void remove(View* view, const Transition& transition, const Animation& animation, std::function<void()> removed);
};

} // namespace ui
