#pragma once

#include "platform/Scheduler.h"

#include <QElapsedTimer>

#include <algorithm>

#include <time.h>

// Watches the main thread's event loop turn, through a 1 ms repeating timer:
// the longest time between two turns, and the most processor time the main
// thread itself spent between two turns (a loaded machine also stalls a
// thread that has nothing to do, so both are kept).
class StallProbe {
public:
    struct Stall {
        double wallMs = 0;
        double busyMs = 0;
        void add(const Stall& other)
        {
            wallMs = std::max(wallMs, other.wallMs);
            busyMs = std::max(busyMs, other.busyMs);
        }
    };

    explicit StallProbe(platform::Scheduler& scheduler)
    {
        clock_.start();
        last_ = clock_.nsecsElapsed();
        lastBusy_ = threadCpuNs();
        probe_ = scheduler.every(0.001, [this] { turn(); });
    }
    ~StallProbe() { probe_.cancel(); }
    StallProbe(const StallProbe&) = delete;
    StallProbe& operator=(const StallProbe&) = delete;

    // A turn of the loop (the timer's, or a step of a long run of main-thread work).
    void turn()
    {
        const qint64 now = clock_.nsecsElapsed();
        const qint64 busy = threadCpuNs();
        longest_.add({static_cast<double>(now - last_) / 1e6, static_cast<double>(busy - lastBusy_) / 1e6});
        last_ = now;
        lastBusy_ = busy;
    }
    const Stall& longest() const { return longest_; }

    static qint64 threadCpuNs()
    {
        timespec now{};
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
    }

private:
    QElapsedTimer clock_;
    qint64 last_ = 0;
    qint64 lastBusy_ = 0;
    Stall longest_;
    platform::TimerHandle probe_;
};
