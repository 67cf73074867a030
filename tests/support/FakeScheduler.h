#pragma once

#include "platform/Scheduler.h"

#include <map>
#include <mutex>
#include <thread>
#include <vector>

// Virtual time: nothing runs until advance() says so. Tasks run in the order
// they fall due, first in first out at equal times, including tasks that the
// running ones schedule.
class FakeScheduler : public platform::Scheduler {
public:
    explicit FakeScheduler(QDateTime start = defaultStart());

    // 1 June 2024, 12:00 UTC.
    static QDateTime defaultStart();

    QDateTime now() const override;
    void async(Task task) override;
    platform::TimerHandle after(double seconds, Task task) override;
    platform::TimerHandle every(double seconds, Task task) override;
    // Runs on the same virtual queue as async, so tests stay single-threaded.
    void background(Task task) override;
    // The same as background, unless realThreads is set: then on a thread of
    // its own, as the application runs it, for a test of work that blocks (a
    // read from a share that never answers). Its hops back (async) wait on
    // the virtual queue.
    void detached(Task task) override;

    // Moves virtual time forward, running everything that falls due on the way.
    void advance(double seconds);
    // Runs what is due now (async work and zero delays).
    void runPending() { advance(0); }
    // Jumps the clock without running anything (a change of the wall clock).
    void setNow(const QDateTime& now);
    // Tasks waiting that have not been cancelled.
    int pendingCount() const;

    // While set, background tasks wait in a list of their own until
    // runBackground(), so a test sees what the main thread does meanwhile.
    bool holdBackground = false;
    int heldBackgroundCount() const { return static_cast<int>(held_.size()); }
    // Runs the held tasks in the order they were handed over.
    void runBackground();
    // Runs one held task (by its place in the order handed over) and takes it out.
    void runHeldTask(int index);

    bool realThreads = false;
    // Waits for the threads of detached tasks to end: unblock them first.
    void joinThreads();
    ~FakeScheduler() override;

private:
    struct Entry {
        Task task;
        qint64 intervalUs = 0; // 0 for one-shot
        std::shared_ptr<platform::TimerHandle::State> state;
    };
    platform::TimerHandle schedule(qint64 delayUs, qint64 intervalUs, Task task);

    // The queue and the clock, for the threads of detached tasks.
    mutable std::mutex mutex_;
    QDateTime start_;
    qint64 nowUs_ = 0;
    quint64 sequence_ = 0;
    std::map<std::pair<qint64, quint64>, Entry> queue_;
    std::vector<Task> held_;
    std::vector<std::thread> threads_;
};
