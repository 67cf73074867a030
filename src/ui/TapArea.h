#pragma once

#include "platform/Scheduler.h"
#include "ui/View.h"

#include <functional>

class QGraphicsSceneMouseEvent;

namespace ui {

// An area whose whole rectangle takes clicks, transparent parts included.
// With a double-tap action the double tap takes precedence: a single tap is
// reported only once the double-click interval has passed without a second
// click, and the clicks of a double click run the double-tap action alone.
// Dragging from it reports a drag instead of a tap.
class TapArea : public View {
    Q_OBJECT
public:
    explicit TapArea(QGraphicsItem* parent = nullptr);
    ~TapArea() override;

    void setOnTap(std::function<void()> onTap) { onTap_ = std::move(onTap); }
    void setOnDoubleTap(std::function<void()> onDoubleTap) { onDoubleTap_ = std::move(onDoubleTap); }
    // Runs once per press, when the pointer has moved the start distance
    // with the button held; the event is the move that crossed it.
    void setOnDrag(std::function<void(QGraphicsSceneMouseEvent*)> onDrag) { onDrag_ = std::move(onDrag); }

    // The platform's double-click interval, in seconds.
    static double doubleClickInterval();
    bool isTapPending() const { return pendingTap_.isActive(); }

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;

private:
    std::function<void()> onTap_;
    std::function<void()> onDoubleTap_;
    std::function<void(QGraphicsSceneMouseEvent*)> onDrag_;
    platform::TimerHandle pendingTap_;
    bool secondClick_ = false;
    bool dragged_ = false;
};

} // namespace ui
