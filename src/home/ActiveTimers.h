#pragma once

#include "clock/StopwatchModel.h"
#include "clock/TimerModel.h"

#include <QList>

// The timers and stopwatches that count as under way, in the order the home
// tab and the notch's own compact row show them. The first of them (the
// first timer, else the first stopwatch) is the notch's; the home tab lists
// the rest.
struct ActiveTimers {
    // Ringing first, then fewer seconds left.
    QList<TimerModel> timers;
    // Running ones only, in the engine's order.
    QList<StopwatchModel> stopwatches;

    static ActiveTimers of(const QList<TimerModel>& timers, const QList<StopwatchModel>& stopwatches);
    // Ringing, running, or paused part-way.
    static bool isActive(const TimerModel& timer);
};
