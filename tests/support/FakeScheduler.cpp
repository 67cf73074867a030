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

QDateTime FakeScheduler::now() const
{
    return start_.addMSecs(nowUs_ / 1000);
}

void FakeScheduler::setNow(const QDateTime& now)
{
    start_ = now.addMSecs(-(nowUs_ / 1000));
}

platform::TimerHandle FakeScheduler::schedule(qint64 dueUs, qint64 intervalUs, Task task)
{
    auto state = std::make_shared<platform::TimerHandle::State>();
    queue_.emplace(std::make_pair(dueUs, sequence_++), Entry{std::move(task), intervalUs, state});
    return platform::TimerHandle(state);
}

void FakeScheduler::async(Task task)
{
    schedule(nowUs_, 0, std::move(task));
}

platform::TimerHandle FakeScheduler::after(double seconds, Task task)
{
    return schedule(nowUs_ + toMicroseconds(seconds), 0, std::move(task));
}

platform::TimerHandle FakeScheduler::every(double seconds, Task task)
{
    const qint64 interval = std::max<qint64>(toMicroseconds(seconds), 1000);
    return schedule(nowUs_ + interval, interval, std::move(task));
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
        entry.task();
        if (entry.intervalUs > 0 && !entry.state->cancelled)
            queue_.emplace(std::make_pair(due + entry.intervalUs, sequence_++), std::move(entry));
    }
    nowUs_ = std::max(nowUs_, target);
}

int FakeScheduler::pendingCount() const
{
    int count = 0;
    for (const auto& [key, entry] : queue_) {
        if (!entry.state->cancelled)
            ++count;
    }
    return count;
}
