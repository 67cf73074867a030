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

// Watches the main thread's event loop turn through a 1 ms repeating timer.
// A loaded machine also stalls a thread that has nothing to do, so the
// processor time the main thread itself spent is kept beside the wall time.
class StallProbe {
public:
    explicit StallProbe(platform::Scheduler& scheduler, std::function<void()> onTurn = {})
        : onTurn_(std::move(onTurn))
    {
        clock_.start();
        last_ = clock_.nsecsElapsed();
        lastBusy_ = threadCpuNs();
        probe_ = scheduler.every(0.001, [this] {
            turn();
            if (onTurn_)
                onTurn_();
        });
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

private:
    std::function<void()> onTurn_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
    qint64 lastBusy_ = 0;
    Stall longest_;
    platform::TimerHandle probe_;
};

// Runs the event loop for the time given, or until done() holds.
inline Stall longestStall(platform::Scheduler& scheduler, double seconds, const std::function<bool()>& done = {})
{
    QEventLoop loop;
    StallProbe probe(scheduler, [&] {
        if (done && done())
            loop.quit();
    });
    platform::TimerHandle limit = scheduler.after(seconds, [&] { loop.quit(); });
    loop.exec();
    limit.cancel();
    return probe.longest();
}

} // namespace bench
