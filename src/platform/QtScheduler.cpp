#include "platform/QtScheduler.h"

#include "platform/HandOver.h"
#include "platform/Log.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace platform {

namespace {

int toMilliseconds(double seconds)
{
    if (!std::isfinite(seconds) || seconds <= 0)
        return 0;
    return static_cast<int>(std::min(std::llround(seconds * 1000.0), static_cast<long long>(INT_MAX)));
}

// Timers belong to the main thread; calls from workers are handed over.
void onMainThread(std::function<void()> fn)
{
    auto* app = QCoreApplication::instance();
    if (!app)
        return;
    if (QThread::currentThread() == app->thread())
        fn();
    else
        postTo(app, std::move(fn));
}

// Polls and tickers of a quarter second or more fire on a common grid of the
// monotonic clock, so at rest they wake the process together, a few times a
// second, instead of once for each of them.
int gridOf(int ms, bool repeating)
{
    if (!repeating || ms < 250)
        return 0;
    for (const int grid : {1000, 500, 250}) {
        if (ms % grid == 0)
            return grid;
    }
    return 0;
}

// The first time ends on the grid at or after one interval from now; every
// later one on the grid point nearest an interval on, so a late wake-up (a
// loaded machine) does not carry the poll off the grid.
int delayToGrid(int ms, int grid, bool first)
{
    if (grid == 0)
        return ms;
    const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch()).count();
    const int past = static_cast<int>((now + ms) % grid);
    if (first || past >= grid / 2)
        return ms + (grid - past) % grid;
    return ms - past;
}

TimerHandle startTimer(double seconds, bool repeating, Scheduler::Task task)
{
    auto state = std::make_shared<TimerHandle::State>();
    const int ms = toMilliseconds(seconds);
    onMainThread([state, ms, repeating, task = std::move(task)]() mutable {
        if (state->cancelled)
            return;
        auto* timer = new QTimer(QCoreApplication::instance());
        const int grid = gridOf(ms, repeating);
        // Coarse timers on the grid snap to its exact points, so polls due together share one wake-up.
        timer->setTimerType(repeating && ms >= 250 ? Qt::CoarseTimer : Qt::PreciseTimer);
        timer->setSingleShot(!repeating || grid != 0);
        QObject::connect(timer, &QTimer::timeout, timer, [state, timer, ms, repeating, grid, task]() {
            if (state->cancelled) {
                timer->deleteLater();
                return;
            }
            if (!repeating) {
                state->finished = true;
                timer->deleteLater();
            } else if (grid != 0) {
                timer->start(delayToGrid(ms, grid, false));
            }
            task();
        });
        {
            std::lock_guard lock(state->mutex);
            // A one-shot timer deletes itself once it has fired; a later cancel must not reach it.
            state->onCancel = [timer = QPointer<QTimer>(timer)]() {
                onMainThread([timer]() {
                    if (timer)
                        timer->deleteLater();
                });
            };
        }
        // A cancel from another thread may have slipped in before onCancel was set.
        if (state->cancelled) {
            timer->deleteLater();
            return;
        }
        timer->start(delayToGrid(ms, grid, true));
    });
    return TimerHandle(state);
}

} // namespace

QDateTime QtScheduler::now() const
{
    return QDateTime::currentDateTimeUtc();
}

void QtScheduler::async(Task task)
{
    if (auto* app = QCoreApplication::instance())
        postTo(app, std::move(task));
}

TimerHandle QtScheduler::after(double seconds, Task task)
{
    return startTimer(seconds, false, std::move(task));
}

TimerHandle QtScheduler::every(double seconds, Task task)
{
    return startTimer(std::max(seconds, 0.001), true, std::move(task));
}

void QtScheduler::background(Task task)
{
    runInPool(std::move(task));
}

namespace {

// The detached tasks still running, for the quit.
struct DetachedTasks {
    std::mutex mutex;
    std::condition_variable idle;
    int running = 0;
};

DetachedTasks& detachedTasks()
{
    // Never destroyed: a task may end after the program's own end.
    static auto* tasks = new DetachedTasks;
    return *tasks;
}

} // namespace

void QtScheduler::detached(Task task)
{
    DetachedTasks& tasks = detachedTasks();
    {
        std::lock_guard lock(tasks.mutex);
        ++tasks.running;
    }
    // What the task holds goes before it counts as ended.
    auto run = [held = std::make_shared<Task>(std::move(task))]() mutable {
        (*held)();
        held.reset();
        DetachedTasks& tasks = detachedTasks();
        {
            std::lock_guard lock(tasks.mutex);
            --tasks.running;
        }
        tasks.idle.notify_all();
    };
    // Never in the pool: a thread there that never returns would hold a
    // worker for good, and the pool waits for all of its threads at exit.
    try {
        std::thread(run).detach();
    } catch (const std::system_error& error) {
        log(QStringLiteral("Scheduler: No thread of its own could be started (%1); the work goes to the pool")
                .arg(QString::fromLocal8Bit(error.what())));
        runInPool(std::move(run));
    }
}

bool QtScheduler::waitForDetached(std::chrono::milliseconds bound)
{
    DetachedTasks& tasks = detachedTasks();
    std::unique_lock lock(tasks.mutex);
    return tasks.idle.wait_for(lock, bound, [&] { return tasks.running == 0; });
}

} // namespace platform
