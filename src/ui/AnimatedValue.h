#pragma once

#include "ui/Animation.h"

#include <functional>

namespace ui {

// One number that moves towards its target the way an Animation says: a
// spring that keeps its velocity when retargeted, or a timed curve. The
// Animator's frame clock drives it; the listener hears every new value.
class AnimatedValue {
public:
    using Listener = std::function<void(double)>;

    explicit AnimatedValue(double value = 0, Listener listener = {});
    ~AnimatedValue();
    AnimatedValue(const AnimatedValue&) = delete;
    AnimatedValue& operator=(const AnimatedValue&) = delete;

    // Moves to the target; with no animation (or animations switched off) at once.
    void set(double target, const Animation& animation);
    // Lands on the value at once, stopping any motion.
    void jump(double value);

    double value() const { return value_; }
    double target() const { return target_; }
    double velocity() const { return velocity_; }
    bool isAnimating() const { return running_; }
    void setListener(Listener listener) { listener_ = std::move(listener); }

    // Advances to the given clock time (seconds); false once settled.
    bool step(double now);
    // Value and velocity the current motion has at a time, without moving.
    void sample(double now, double& value, double& velocity) const;

private:
    void settle();
    void emit();

    double value_ = 0;
    double target_ = 0;
    double velocity_ = 0;
    Listener listener_;
    bool running_ = false;

    // The motion under way: from a start value and velocity at a start time.
    Animation animation_;
    double from_ = 0;
    double fromVelocity_ = 0;
    double startTime_ = 0;
};

// A timed animation's progress (0 to 1) at a fraction of its duration, and
// that duration in seconds (the default animation's included).
double timedProgress(const Animation& animation, double fraction);
double durationOf(const Animation& animation);

} // namespace ui
