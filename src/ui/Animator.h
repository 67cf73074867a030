#pragma once

#include "platform/Scheduler.h"

#include <functional>
#include <memory>
#include <vector>

namespace ui {

class AnimatedValue;

// The frame clock of every animation. It runs only while something moves, so
// a panel at rest costs nothing; it reads time from the platform scheduler, so
// tests drive animations in virtual time, or switch them off entirely.
class Animator {
public:
    static Animator& instance();

    // Off: every change lands at once (tests that look only at end states).
    static void setEnabled(bool enabled);
    static bool isEnabled();

    // Seconds on the scheduler's clock.
    double now() const;

    void start(AnimatedValue* value);
    void stop(AnimatedValue* value);
    // One frame for everything that moves (the clock calls it).
    void tick();
    // Lands every running animation on its target.
    void finishAll();
    // Runs once the frame under way has moved every value (at once outside a frame),
    // so a view that follows several values lays out once per frame.
    void afterFrame(std::function<void()> step);
    bool isTicking() const { return ticking_; }
    int runningCount() const { return static_cast<int>(running_.size()); }

    static constexpr double frameInterval = 1.0 / 60.0;

private:
    Animator() = default;
    void ensureClock();

    std::vector<AnimatedValue*> running_;
    std::vector<std::function<void()>> afterFrame_;
    platform::TimerHandle clock_;
    std::weak_ptr<platform::Scheduler> clockScheduler_;
    bool enabled_ = true;
    bool ticking_ = false;
};

} // namespace ui
