#include "platform/QtScheduler.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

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

TimerHandle startTimer(double seconds, bool repeating, Scheduler::Task task)
{
    auto state = std::make_shared<TimerHandle::State>();
    const int ms = toMilliseconds(seconds);
    onMainThread([state, ms, repeating, task = std::move(task)]() mutable {
        if (state->cancelled)
            return;
        auto* timer = new QTimer(QCoreApplication::instance());
        // Polls and tickers of a quarter second or more fire together on the
        // toolkit's boundaries (at most 5 % late), so at rest the process
        // wakes a few times a second, not once for each of them.
        timer->setTimerType(repeating && ms >= 250 ? Qt::CoarseTimer : Qt::PreciseTimer);
        timer->setSingleShot(!repeating);
        QObject::connect(timer, &QTimer::timeout, timer, [state, timer, repeating, task]() {
            if (state->cancelled) {
                timer->deleteLater();
                return;
            }
            if (!repeating) {
                state->finished = true;
                timer->deleteLater();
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
        timer->start(ms);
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
