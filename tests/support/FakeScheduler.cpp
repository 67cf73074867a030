#include "FakeScheduler.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {
qint64 toMicroseconds(double seconds)
{
    if (!std::isfinite(seconds) || seconds <= 0)
        return 0;
    return std::llround(seconds * 1e6);
}
} // namespace

FakeScheduler::FakeScheduler(QDateTime start) : start_(std::move(start)) {}

QDateTime FakeScheduler::defaultStart()
{
    return QDateTime(QDate(2024, 6, 1), QTime(12, 0), Qt::UTC);
}

FakeScheduler::~FakeScheduler()
{
    joinThreads();
}

QDateTime FakeScheduler::now() const
{
    std::lock_guard lock(mutex_);
    return start_.addMSecs(nowUs_ / 1000);
}

void FakeScheduler::setNow(const QDateTime& now)
{
    std::lock_guard lock(mutex_);
    start_ = now.addMSecs(-(nowUs_ / 1000));
}

platform::TimerHandle FakeScheduler::schedule(qint64 delayUs, qint64 intervalUs, Task task)
{
    auto state = std::make_shared<platform::TimerHandle::State>();
    std::lock_guard lock(mutex_);
    queue_.emplace(std::make_pair(nowUs_ + delayUs, sequence_++), Entry{std::move(task), intervalUs, state});
    return platform::TimerHandle(state);
}

void FakeScheduler::async(Task task)
{
    schedule(0, 0, std::move(task));
}

platform::TimerHandle FakeScheduler::after(double seconds, Task task)
{
    return schedule(toMicroseconds(seconds), 0, std::move(task));
}

platform::TimerHandle FakeScheduler::every(double seconds, Task task)
{
    const qint64 interval = std::max<qint64>(toMicroseconds(seconds), 1000);
    return schedule(interval, interval, std::move(task));
}

void FakeScheduler::detached(Task task)
{
    if (!realThreads) {
        background(std::move(task));
        return;
    }
    threads_.emplace_back(std::move(task));
}

void FakeScheduler::joinThreads()
{
    for (std::thread& thread : threads_) {
        if (thread.joinable())
            thread.join();
    }
    threads_.clear();
}

void FakeScheduler::runHeldTask(int index)
{
    Task task = std::move(held_.at(static_cast<size_t>(index)));
    held_.erase(held_.begin() + index);
    task();
}

void FakeScheduler::background(Task task)
{
    if (holdBackground)
        held_.push_back(std::move(task));
    else
        async(std::move(task));
}

void FakeScheduler::runBackground()
{
    std::vector<Task> tasks;
    tasks.swap(held_);
    for (Task& task : tasks)
        task();
}

void FakeScheduler::advance(double seconds)
{
    std::unique_lock lock(mutex_);
    const qint64 target = nowUs_ + toMicroseconds(seconds);
    // A guard against work that reschedules itself at the same instant forever.
    int budget = 10'000'000;
    while (!queue_.empty() && queue_.begin()->first.first <= target) {
        if (--budget == 0) {
            ADD_FAILURE() << "FakeScheduler: runaway task chain";
            break;
        }
        auto node = queue_.extract(queue_.begin());
        const qint64 due = node.key().first;
        Entry entry = std::move(node.mapped());
        if (entry.state->cancelled)
            continue;
        nowUs_ = std::max(nowUs_, due);
        if (entry.intervalUs == 0)
            entry.state->finished = true;
        // Unlocked while it runs: the task schedules more, and so may other threads.
        lock.unlock();
        entry.task();
        lock.lock();
        if (entry.intervalUs > 0 && !entry.state->cancelled)
            queue_.emplace(std::make_pair(due + entry.intervalUs, sequence_++), std::move(entry));
    }
    nowUs_ = std::max(nowUs_, target);
}

int FakeScheduler::pendingCount() const
{
    std::lock_guard lock(mutex_);
    int count = 0;
    for (const auto& [key, entry] : queue_) {
        if (!entry.state->cancelled)
            ++count;
    }
    return count;
}
