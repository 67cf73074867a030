#pragma once

#include <QString>

#include <chrono>
#include <functional>

class QObject;
class QThread;

namespace platform {

// How long the owner of a worker thread waits for it to end. Ending takes
// milliseconds; a thread still busy after this is stuck in a call that does
// not return (a device, a sound server, a file system that hangs).
inline constexpr std::chrono::milliseconds kWorkerStopWait{500};
// The wait in seconds, as log lines give it ("0.5").
QString workerStopWaitText();

// A worker thread is left running as its owner goes (it did not end in
// time, or it is in a call that cannot be cut short): logs the line saying
// so. A process that left one ends without its exit handlers, which would
// destroy what the thread still uses, or wait for it once more. Once the
// layers' stop has begun (after the application loop, when the preferences
// and the usage events are written), the process ends right here with
// status 0: its owner, about to go, may be what the thread still uses.
void leaveWorkerRunning(const QString& line);
bool workersLeftRunning();
// The layers' stop at quit begins.
void beginLayersStop();

// A thread with an event loop of its own for a layer's worker objects.
class WorkerThread {
public:
    explicit WorkerThread(const QString& name);
    // Stops it with no last task, unless it was stopped.
    ~WorkerThread();
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    QThread* thread() const { return thread_; }

    // Hands `last` to the context object, which lives on this thread, ends
    // the loop right after it and waits for the thread to end, at most
    // the bound. The loop ends from within: a quit from outside would end it
    // before a last task still waiting behind the event in hand. False when
    // the thread did not end: it is left running, with whatever lives on it.
    bool stop(QObject* context, std::function<void()> last, std::chrono::milliseconds bound = kWorkerStopWait);

private:
    QString name_;
    QThread* thread_;
    bool stopped_ = false;
};

} // namespace platform
