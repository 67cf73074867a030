#include "platform/WorkerThread.h"

#include "platform/HandOver.h"
#include "platform/Log.h"
#include "platform/ProcessEnd.h"

#include <QDeadlineTimer>
#include <QThread>

#include <atomic>

namespace platform {

namespace {
std::atomic<bool> leftRunning{false};
std::atomic<bool> stopping{false};
} // namespace

QString workerStopWaitText()
{
    return numberText(std::chrono::duration<double>(kWorkerStopWait).count());
}

void leaveWorkerRunning(const QString& line)
{
    leftRunning = true;
    log(line);
    if (stopping)
        endNow();
}

bool workersLeftRunning()
{
    return leftRunning;
}

void beginLayersStop()
{
    stopping = true;
}

WorkerThread::WorkerThread(const QString& name) : name_(name), thread_(new QThread)
{
    thread_->setObjectName(name);
    thread_->start();
}

WorkerThread::~WorkerThread()
{
    if (!stopped_) {
        thread_->quit();
        stop(nullptr, {});
    }
}

bool WorkerThread::stop(QObject* context, std::function<void()> last, std::chrono::milliseconds bound)
{
    stopped_ = true;
    if (context) {
        postTo(context, [last = std::move(last), thread = thread_] {
            if (last)
                last();
            thread->quit();
        });
    }
    if (thread_->wait(QDeadlineTimer(bound.count()))) {
        delete thread_;
        thread_ = nullptr;
        return true;
    }
    // Destroying a running thread would end the process on the spot.
    leaveWorkerRunning(QStringLiteral("ZORIM: The %1 thread did not end within %2 s; it is left to end on its own")
                           .arg(name_, numberText(std::chrono::duration<double>(bound).count())));
    thread_ = nullptr;
    return false;
}

} // namespace platform
