#include "FakeScheduler.h"
#include "TestPlatform.h"

#include "platform/QtScheduler.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>
#include <QThreadPool>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

TEST(FakeScheduler, RunsInDueOrderAndFifoAtEqualTimes)
{
    FakeScheduler s;
    QStringList order;
    s.after(2, [&] { order << "b2"; });
    s.after(1, [&] { order << "a1"; });
    s.after(2, [&] { order << "c2"; });
    s.async([&] { order << "now"; });
    s.advance(1.5);
    EXPECT_EQ(order, QStringList({"now", "a1"}));
    s.advance(0.5);
    EXPECT_EQ(order, QStringList({"now", "a1", "b2", "c2"}));
}

TEST(FakeScheduler, RunsWhatTasksScheduleWithinTheSameAdvance)
{
    FakeScheduler s;
    QStringList order;
    s.after(1, [&] {
        order << "outer";
        s.async([&] { order << "async"; });
        s.after(0.5, [&] { order << "nested"; });
        s.after(5, [&] { order << "late"; });
    });
    s.after(1.2, [&] { order << "between"; });
    s.advance(2);
    EXPECT_EQ(order, QStringList({"outer", "async", "between", "nested"}));
    EXPECT_EQ(s.now(), FakeScheduler::defaultStart().addSecs(2));
}

TEST(FakeScheduler, TaskSeesItsOwnDueTime)
{
    FakeScheduler s;
    QDateTime seen;
    s.after(0.25, [&] { seen = s.now(); });
    s.advance(10);
    EXPECT_EQ(seen, FakeScheduler::defaultStart().addMSecs(250));
}

TEST(FakeScheduler, RepeatsUntilCancelledAndCancelIsIdempotent)
{
    FakeScheduler s;
    int ticks = 0;
    platform::TimerHandle handle = s.every(0.5, [&] { ++ticks; });
    s.advance(2.0);
    EXPECT_EQ(ticks, 4);
    EXPECT_TRUE(handle.isActive());
    handle.cancel();
    handle.cancel();
    s.advance(5);
    EXPECT_EQ(ticks, 4);
    EXPECT_FALSE(handle.isActive());
    EXPECT_EQ(s.pendingCount(), 0);
}

TEST(FakeScheduler, RepeatingTaskCanCancelItself)
{
    FakeScheduler s;
    int ticks = 0;
    platform::TimerHandle handle;
    handle = s.every(1, [&] {
        if (++ticks == 3)
            handle.cancel();
    });
    s.advance(10);
    EXPECT_EQ(ticks, 3);
}

TEST(FakeScheduler, CancelledOneShotNeverRunsAndFinishedOneIsInactive)
{
    FakeScheduler s;
    bool ran = false;
    auto cancelled = s.after(1, [&] { ran = true; });
    auto finished = s.after(1, [] {});
    cancelled.cancel();
    s.advance(1);
    EXPECT_FALSE(ran);
    EXPECT_FALSE(finished.isActive());
}

// The real scheduler, on the real event loop with tiny delays.
TEST(QtScheduler, AfterAsyncEveryAndBackgroundReachTheMainThread)
{
    platform::QtScheduler s;
    QStringList order;
    bool cancelledRan = false;
    s.after(0.02, [&] { order << "after"; });
    s.async([&] { order << "async"; });
    s.after(0.01, [&] { cancelledRan = true; }).cancel();
    int ticks = 0;
    platform::TimerHandle repeating = s.every(0.005, [&] {
        if (++ticks == 3)
            repeating.cancel();
    });
    QThread* hopThread = nullptr;
    s.background([&] { s.async([&] { hopThread = QThread::currentThread(); }); });

    EXPECT_TRUE(QTest::qWaitFor([&] { return order.size() == 2 && hopThread && ticks >= 3; }, 5000));
    EXPECT_EQ(order, QStringList({"async", "after"}));
    EXPECT_EQ(hopThread, QCoreApplication::instance()->thread());
    EXPECT_FALSE(cancelledRan);
    QTest::qWait(30);
    EXPECT_EQ(ticks, 3);
}

// Tasks that wait for ever (reads from a share that stopped answering), more
// of them than the pool has threads, hold up none of the pool's work.
TEST(QtScheduler, DetachedTasksThatNeverReturnHoldUpNoWorkOfThePool)
{
    platform::QtScheduler s;
    std::mutex mutex;
    std::condition_variable released;
    bool release = false;
    std::atomic<int> waiting{0};
    std::atomic<int> ended{0};
    const int blocked = QThreadPool::globalInstance()->maxThreadCount() + 1;
    for (int i = 0; i < blocked; ++i) {
        s.detached([&] {
            ++waiting;
            std::unique_lock lock(mutex);
            released.wait(lock, [&] { return release; });
            ++ended;
        });
    }
    bool poolRan = false;
    s.background([&] { s.async([&] { poolRan = true; }); });
    EXPECT_TRUE(QTest::qWaitFor([&] { return poolRan && waiting == blocked; }, 10000));

    {
        std::lock_guard lock(mutex);
        release = true;
    }
    released.notify_all();
    EXPECT_TRUE(QTest::qWaitFor([&] { return ended == blocked; }, 10000));
}

TEST(QtScheduler, CancellingAOneShotThatAlreadyRanIsHarmless)
{
    // The panel cancels its pending collapse on every hover, also after the collapse has run.
    platform::QtScheduler s;
    bool ran = false;
    platform::TimerHandle handle = s.after(0.001, [&] { ran = true; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return ran; }, 5000));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QTest::qWait(10);
    handle.cancel();
    QTest::qWait(10);
    EXPECT_FALSE(handle.isActive());
}

TEST(QtScheduler, PollsStartedApartWakeTogether)
{
    // Each poll of its own would wake the process once more: at rest they share the wake-ups.
    // A wake-up is one pass of the event loop between two waits, whatever the load delays.
    platform::QtScheduler s;
    QEventLoop loop;
    int waits = 0;
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, &loop, [&] { ++waits; });
    QList<int> half, whole;
    platform::TimerHandle a = s.every(0.5, [&] { half << waits; });
    QTest::qWait(130);
    platform::TimerHandle b = s.every(1.0, [&] {
        whole << waits;
        if (whole.size() >= 2)
            loop.quit();
    });
    platform::TimerHandle limit = s.after(6, [&] { loop.quit(); });
    loop.exec();
    limit.cancel();
    a.cancel();
    b.cancel();
    ASSERT_GE(whole.size(), 2);
    ASSERT_NE(whole[0], whole[1]) << "the loop waited between wake-ups";
    for (const int wake : whole)
        EXPECT_TRUE(half.contains(wake)) << "the one-second poll woke on its own";
}
