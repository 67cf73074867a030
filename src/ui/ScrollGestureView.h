#pragma once

#include "platform/ScrollEvent.h"
#include "ui/View.h"

#include <functional>

// Catches scrolling over the area it is given: reports every scroll event,
// and a horizontal swipe at the start of a gesture as a swipe to the right,
// or to the left followed by "back". It draws nothing, keeps no state, and
// passes every event on to the views beneath.
class ScrollGestureView : public ui::View {
    Q_OBJECT
public:
    using Action = std::function<void()>;

    explicit ScrollGestureView(std::function<void(const platform::ScrollEvent&)> onScroll, Action onSwipeBack = {},
        Action onSwipeLeft = {}, Action onSwipeRight = {}, QGraphicsItem* parent = nullptr);

    // The closures of the latest update replace the earlier ones.
    void update(std::function<void(const platform::ScrollEvent&)> onScroll, Action onSwipeBack = {}, Action onSwipeLeft = {},
        Action onSwipeRight = {});
    using ui::View::update;

    // One scroll event, as the view under the pointer receives it.
    void scrollWheel(const platform::ScrollEvent& event);

    // A swipe needs more than this sideways and less than swipeMaxCross across.
    static constexpr double swipeMinDelta = 15;
    static constexpr double swipeMaxCross = 10;

protected:
    QSizeF contentSize() const override { return {0, 0}; }
    bool hasFlexibleContent(Qt::Orientation) const override { return true; }
    void wheelEvent(QGraphicsSceneWheelEvent* event) override;

private:
    std::function<void(const platform::ScrollEvent&)> onScroll_;
    Action onSwipeBack_;
    Action onSwipeLeft_;
    Action onSwipeRight_;
};
