#pragma once

#include "platform/Scheduler.h"

#include <QDateTime>
#include <QObject>
#include <QPointF>
#include <QPointer>

class QWheelEvent;

namespace platform {

// Reads the wheel events X11 delivers, which carry no phases, as scroll
// gestures. A high-resolution stream (a touchpad's two-finger scrolling or a
// fine wheel: angle deltas that are not whole notches, no pixel delta) comes
// out as point deltas at the desktop's scale, where a notch's worth of angle
// scrolls as far as a notch does; wheel notches keep their angle. A gesture
// begins with the first event after a quiet gap and ends when the stream has
// been quiet for that long (no event marks the end). A sideways start is held
// back for a moment and begins as one event carrying all of it, so a swipe is
// judged by its opening motion rather than by the touchpad's first small
// report; nothing held back is lost. Events that come with phases (or pixel
// deltas) pass untouched.
class WheelGestures {
public:
    // A pause longer than this ends a gesture.
    static constexpr double quietGap = 0.15;
    // How long a sideways start may be held back, and how far it may go meanwhile.
    static constexpr double startWindow = 0.05;
    static constexpr double startDistance = 16;

    // The gesture events go to target.
    explicit WheelGestures(QObject* target);
    ~WheelGestures();
    WheelGestures(const WheelGestures&) = delete;
    WheelGestures& operator=(const WheelGestures&) = delete;

    // A wheel event on its way to the target: true when taken, in which case
    // it goes no further and what it carries arrives again as a gesture event.
    bool take(const QWheelEvent& event);

private:
    enum class State { idle, holding, scrolling };

    void send(Qt::ScrollPhase phase, QPointF angle);
    void beginHeld();
    void end();
    double elapsed() const;

    QPointer<QObject> target_;
    State state_ = State::idle;
    // The gesture is a high-resolution stream (points), not wheel notches.
    bool precise_ = false;
    // Its beginning has been sent.
    bool announced_ = false;
    QDateTime started_;
    QPointF held_; // angle held back at the start
    QPointF carry_; // points not yet sent as whole pixels, kept from gesture to gesture
    // Where and how the last event came, for the events sent on a timer.
    QPointF position_;
    QPointF globalPosition_;
    Qt::MouseButtons buttons_;
    Qt::KeyboardModifiers modifiers_;
    quint64 timestamp_ = 0;
    QDateTime lastAt_;
    TimerHandle release_;
    TimerHandle ending_;
};

} // namespace platform
