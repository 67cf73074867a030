#pragma once

#include <functional>

class QObject;

namespace platform {

// A task that one thread hands to another through a queue of the toolkit or
// of GLib (an object's event queue, the thread pool, a main context). The
// queue runs it after everything its sender did before handing it over. The
// thread sanitizer cannot see that inside those libraries, so in its builds
// the task tells it; elsewhere it is the bare task.
class HandOver {
public:
    explicit HandOver(std::function<void()> task);
    HandOver(HandOver&& other) noexcept;
    HandOver(const HandOver& other);
    HandOver& operator=(const HandOver&) = delete;
    HandOver& operator=(HandOver&&) = delete;
    // A task dropped unrun goes where it arrived, after what its sender did.
    ~HandOver();

    void operator()();

private:
    std::function<void()> task_;
};

// Runs the task on the context object's thread on a later turn of its event loop.
void postTo(QObject* context, std::function<void()> task);
// Runs the task on a thread of the toolkit's global pool.
void runInPool(std::function<void()> task);

} // namespace platform
