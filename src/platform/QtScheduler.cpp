#include "platform/QtScheduler.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <chrono>
#include <cmath>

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
        QMetaObject::invokeMethod(app, std::move(fn), Qt::QueuedConnection);
}

// Polls and tickers of a quarter second or more start on a common grid of
// the monotonic clock and then fire on the toolkit's coarse boundaries (at
// most 5 % late), so at rest they wake the process together, a few times a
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

int firstDelay(int ms, int grid)
{
    if (grid == 0)
        return ms;
    const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch()).count();
    return ms + static_cast<int>((grid - (now + ms) % grid) % grid);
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
        timer->setTimerType(repeating && ms >= 250 && grid == 0 ? Qt::CoarseTimer : Qt::PreciseTimer);
        timer->setSingleShot(!repeating || grid != 0);
        QObject::connect(timer, &QTimer::timeout, timer, [state, timer, ms, repeating, grid, task]() {
            if (state->cancelled) {
                timer->deleteLater();
                return;
            }
            if (!repeating) {
                state->finished = true;
                timer->deleteLater();
            } else if (grid != 0 && timer->isSingleShot()) {
                // On the grid now: from here the toolkit keeps it there.
                timer->setTimerType(Qt::CoarseTimer);
                timer->setSingleShot(false);
                timer->start(ms);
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
        timer->start(firstDelay(ms, grid));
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
        QMetaObject::invokeMethod(app, std::move(task), Qt::QueuedConnection);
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
    QThreadPool::globalInstance()->start(std::move(task));
}

} // namespace platform
