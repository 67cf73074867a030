/*
 * Picks the clock engine's timers that are under way and sorts them ringing first, then by seconds
 * left. It also keeps the running stopwatches in the order they were given.
 */
#include "home/ActiveTimers.h"

#include <algorithm>

bool ActiveTimers::isActive(const TimerModel& timer)
{
    // A timer with nothing left, or with all of its duration left, counts only if it rings or
    // runs.
    return timer.isRinging || timer.isRunning || (timer.remaining > 0 && timer.remaining < timer.duration);
}

ActiveTimers ActiveTimers::of(const QList<TimerModel>& timers, const QList<StopwatchModel>& stopwatches)
{
    ActiveTimers out;
    for (const TimerModel& timer : timers) {
        if (isActive(timer))
            out.timers << timer;
    }
    // Stable: equal timers keep the engine's order.
    std::stable_sort(out.timers.begin(), out.timers.end(), [](const TimerModel& a, const TimerModel& b) {
        if (a.isRinging != b.isRinging)
            return a.isRinging;
        return a.remaining < b.remaining;
    });
    for (const StopwatchModel& stopwatch : stopwatches) {
        if (stopwatch.isRunning)
            out.stopwatches << stopwatch;
    }
    return out;
}
