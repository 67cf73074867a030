#pragma once

#include "platform/Scheduler.h"

#include <chrono>

namespace platform {

// The scheduler on the Qt event loop of the main thread and the global thread pool.
class QtScheduler : public Scheduler {
public:
    QDateTime now() const override;
    void async(Task task) override;
    TimerHandle after(double seconds, Task task) override;
    TimerHandle every(double seconds, Task task) override;
    void background(Task task) override;
    void detached(Task task) override;

    // For the quit: waits up to the bound for the tasks on threads of their
    // own to end (those that stopped when their services went). False when
    // one is still running: it may be waiting on a source that never answers.
    static bool waitForDetached(std::chrono::milliseconds bound);
};

} // namespace platform
