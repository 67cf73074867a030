/*
 * Drives every moving AnimatedValue from one shared frame clock on the scheduler and runs the
 * timer only while the list of moving values is non-empty. start adds a value and makes sure a
 * timer runs, tick steps each value and drops those that settle, then runs the steps afterFrame
 * queued, and stop and finishAll take values off. The ticking_ flag ties these together: inside a
 * frame, stop leaves the clock alone and afterFrame defers its step.
 */
#include "ui/Animator.h"

#include "platform/Platform.h"
#include "ui/AnimatedValue.h"

#include <algorithm>

namespace ui {

Animator& Animator::instance()
{
    static Animator animator;
    return animator;
}

void Animator::setEnabled(bool enabled)
{
    Animator& a = instance();
    // Landing every motion before switching off leaves no value stranded midway.
    if (!enabled)
        a.finishAll();
    a.enabled_ = enabled;
}

bool Animator::isEnabled()
{
    return instance().enabled_;
}

double Animator::now() const
{
    // Milliseconds to seconds: 1500 ms on the scheduler's clock reads as 1.5.
    return static_cast<double>(platform::get<platform::Scheduler>().now().toMSecsSinceEpoch()) / 1000.0;
}

void Animator::start(AnimatedValue* value)
{
    // A value already listed is not added twice, so it is stepped once a frame.
    if (std::find(running_.begin(), running_.end(), value) == running_.end())
        running_.push_back(value);
    ensureClock();
}

void Animator::stop(AnimatedValue* value)
{
    running_.erase(std::remove(running_.begin(), running_.end(), value), running_.end());
    // During a frame the clock is left alone; tick cancels it at the end if the list has emptied.
    if (running_.empty() && !ticking_) {
        clock_.cancel();
        clock_ = {};
    }
}

void Animator::ensureClock()
{
    // A test installs a fresh scheduler; the old clock went with the old one.
    const auto scheduler = platform::shared<platform::Scheduler>();
    // A destroyed scheduler locks to null, which never matches the current one, so a fresh clock
    // starts on the new scheduler.
    if (clock_.isActive() && clockScheduler_.lock() == scheduler)
        return;
    clock_.cancel();
    clockScheduler_ = scheduler;
    clock_ = scheduler->every(frameInterval, [this]() { tick(); });
}

void Animator::tick()
{
    if (ticking_)
        return;
    ticking_ = true;
    const double t = now();
    // Listeners may start or stop other values while we walk the list.
    const std::vector<AnimatedValue*> frame = running_;
    for (AnimatedValue* value : frame) {
        // A value stopped by an earlier listener in this frame is skipped.
        if (std::find(running_.begin(), running_.end(), value) == running_.end())
            continue;
        if (!value->step(t))
            running_.erase(std::remove(running_.begin(), running_.end(), value), running_.end());
    }
    ticking_ = false;
    std::vector<std::function<void()>> steps;
    // Swapped out first: a step that calls afterFrame now runs at once, since ticking_ is already
    // false.
    steps.swap(afterFrame_);
    for (const auto& step : steps)
        step();
    if (running_.empty()) {
        clock_.cancel();
        clock_ = {};
    }
}

void Animator::afterFrame(std::function<void()> step)
{
    if (ticking_)
        afterFrame_.push_back(std::move(step));
    else
        step();
}

void Animator::finishAll()
{
    // Each jump has to take its value off running_, or this loop never ends.
    while (!running_.empty()) {
        AnimatedValue* value = running_.back();
        value->jump(value->target());
    }
    clock_.cancel();
    clock_ = {};
}

} // namespace ui
