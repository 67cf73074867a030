#pragma once

#include "platform/Scheduler.h"

#include <QElapsedTimer>
#include <QEventLoop>

#include <algorithm>
#include <functional>

#include <time.h>

namespace bench {

struct Stall {
    double wallMs = 0; // the longest time between two turns of the event loop
    double busyMs = 0; // the most processor time the main thread spent between two turns
    void add(const Stall& other)
    {
        wallMs = std::max(wallMs, other.wallMs);
        busyMs = std::max(busyMs, other.busyMs);
    }
};

inline qint64 threadCpuNs()
{
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// Runs the event loop for the time given, or until done() holds. A loaded
// machine also stalls a thread that has nothing to do, so the processor time
// the main thread itself spent is measured beside the wall time.
inline Stall longestStall(platform::Scheduler& scheduler, double seconds, const std::function<bool()>& done = {})
{
    QEventLoop loop;
    QElapsedTimer clock;
    clock.start();
    qint64 last = clock.nsecsElapsed();
    qint64 lastBusy = threadCpuNs();
    Stall longest;
    platform::TimerHandle probe = scheduler.every(0.001, [&] {
        const qint64 now = clock.nsecsElapsed();
        const qint64 busy = threadCpuNs();
        longest.add({static_cast<double>(now - last) / 1e6, static_cast<double>(busy - lastBusy) / 1e6});
        last = now;
        lastBusy = busy;
        if (done && done())
            loop.quit();
    });
    platform::TimerHandle limit = scheduler.after(seconds, [&] { loop.quit(); });
    loop.exec();
    probe.cancel();
    limit.cancel();
    return longest;
}

} // namespace bench
