#pragma once

#include <QDateTime>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

namespace platform {

// A cancellable handle to a delayed or repeating task. Copies share the task;
// dropping a handle does not cancel it.
class TimerHandle {
public:
    struct State {
        std::atomic<bool> cancelled{false};
        std::atomic<bool> finished{false};
        std::mutex mutex;
        std::function<void()> onCancel;
    };

    TimerHandle() = default;
    explicit TimerHandle(std::shared_ptr<State> state) : state_(std::move(state)) {}

    void cancel();
    // True until the task has run (one-shot) or the handle was cancelled.
    bool isActive() const;
    const std::shared_ptr<State>& state() const { return state_; }

private:
    std::shared_ptr<State> state_;
};

// Every timer, delay and hop to the main thread goes through here, so tests
// can run the whole system in virtual time.
class Scheduler {
public:
    using Task = std::function<void()>;

    virtual ~Scheduler() = default;

    // The current instant (UTC).
    virtual QDateTime now() const = 0;
    // Runs the task on the main thread on a later turn of the event loop.
    virtual void async(Task task) = 0;
    // Runs the task once on the main thread after the delay.
    virtual TimerHandle after(double seconds, Task task) = 0;
    // Runs the task on the main thread every interval until cancelled.
    virtual TimerHandle every(double seconds, Task task) = 0;
    // Runs the task on a worker thread.
    virtual void background(Task task) = 0;
    // Runs the task on a thread of its own that nothing ever waits for, for
    // work that may never return (a read from a share that stopped
    // answering): it holds up no other work, and the application quits
    // without it. The task keeps alive whatever it uses.
    virtual void detached(Task task) = 0;
};

inline double secondsBetween(const QDateTime& from, const QDateTime& to)
{
    return static_cast<double>(from.msecsTo(to)) / 1000.0;
}

} // namespace platform
