#pragma once

#include "platform/ScrollEvent.h"
#include "ui/View.h"

#include <functional>

// A listener laid behind a view that reports a horizontal swipe at the start
// of a scroll gesture as "back" (to the right) or "forward" (to the left).
// It keeps no state and passes every event on.
class SwipeGestureModifier : public ui::View {
    Q_OBJECT
public:
    using Action = std::function<void()>;

    explicit SwipeGestureModifier(Action onSwipeBack = {}, Action onSwipeForward = {}, QGraphicsItem* parent = nullptr);

    void update(Action onSwipeBack, Action onSwipeForward);
    using ui::View::update;
    void scrollWheel(const platform::ScrollEvent& event);

    // A swipe needs more than this sideways, and more sideways than across.
    static constexpr double minDelta = 8;

protected:
    QSizeF contentSize() const override { return {0, 0}; }
    bool hasFlexibleContent(Qt::Orientation) const override { return true; }
    void wheelEvent(QGraphicsSceneWheelEvent* event) override;

private:
    Action onSwipeBack_;
    Action onSwipeForward_;
};

// view.onSwipe(back:forward:): lays a listener behind the view, covering its frame.
void onSwipe(ui::View* view, SwipeGestureModifier::Action back, SwipeGestureModifier::Action forward);
