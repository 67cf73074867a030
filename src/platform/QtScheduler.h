#pragma once

#include "platform/Scheduler.h"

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
};

} // namespace platform
