#include "TestPlatform.h"

#include "platform/HandOver.h"
#include "platform/LinuxPlatform.h"
#include "platform/Log.h"
#include "platform/Platform.h"
#include "platform/TerminationSignals.h"
#include "platform/WorkerThread.h"

#include <QCoreApplication>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <csignal>
#include <future>

using platform::WorkerThread;

namespace {

// A context object living on the worker thread, gone with the thread.
QObject* contextOn(WorkerThread& worker)
{
    auto* context = new QObject;
    context->moveToThread(worker.thread());
    QObject::connect(worker.thread(), &QThread::finished, context, &QObject::deleteLater);
    return context;
}

} // namespace

TEST(WorkerThread, ItsLastTaskRunsOnItAfterWhatWasHandedOverBeforeAndThenItEnds)
{
    WorkerThread worker(QStringLiteral("test"));
    QObject* context = contextOn(worker);
    QThread* thread = worker.thread();
    std::vector<std::pair<QString, QThread*>> ran;
    platform::postTo(context, [&] { ran.emplace_back(QStringLiteral("earlier"), QThread::currentThread()); });
    // A bound no loaded machine reaches: what counts here is the order.
    EXPECT_TRUE(worker.stop(context, [&] { ran.emplace_back(QStringLiteral("last"), QThread::currentThread()); },
        std::chrono::seconds(30)));
    ASSERT_EQ(ran.size(), 2u);
    EXPECT_EQ(ran[0], std::make_pair(QStringLiteral("earlier"), thread));
    EXPECT_EQ(ran[1], std::make_pair(QStringLiteral("last"), thread));
    EXPECT_FALSE(testenv::logged(QStringLiteral("ZORIM: The test thread did not end within 30 s; it is left to end on its own")));
}

// A thread stuck in a call that does not return (here: a wait that the test
// ends only afterwards) holds up its owner for the bounded wait alone.
TEST(WorkerThread, AThreadThatDoesNotEndIsLeftRunningWithOneLine)
{
    std::promise<void> unstick;
    std::shared_future<void> stuck = unstick.get_future().share();
    auto ended = std::make_shared<std::atomic<bool>>(false);
    {
        WorkerThread worker(QStringLiteral("stuck"));
        QObject* context = contextOn(worker);
        QObject::connect(worker.thread(), &QThread::finished, [ended] { *ended = true; });
        platform::postTo(context, [stuck] { stuck.wait(); });
        EXPECT_FALSE(worker.stop(context, {}));
        EXPECT_TRUE(testenv::logged(QStringLiteral("ZORIM: The stuck thread did not end within 0.5 s; it is left to end on its own")))
            << testenv::logLines().join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(platform::workersLeftRunning());
    }
    EXPECT_FALSE(*ended) << "its owner went without it";
    unstick.set_value();
    EXPECT_TRUE(QTest::qWaitFor([&] { return ended->load(); }, 10000)) << "it ends on its own once unstuck";
}

// Work in the thread pool that does not end (a copy from a share that hangs)
// holds the quit for the bounded wait alone: the process then ends, with
// status 0 and one line.
TEST(LinuxPlatformDeathTest, WorkInThePoolThatDoesNotEndEndsTheProcessAfterTheBoundedWait)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            platform::setLogSink([](const QString& line) { std::fprintf(stderr, "%s\n", qPrintable(line)); });
            std::promise<void> never;
            std::shared_future<void> stuck = never.get_future().share();
            platform::runInPool([stuck] { stuck.wait(); });
            (void)platform::uninstallLinuxPlatform();
            std::_Exit(1);
        },
        testing::ExitedWithCode(0), "ZORIM: Work in the background did not end within 0.5 s; it is left to end on its own");
}

namespace {
struct Order {
    static inline QStringList gone;
};
template <int N>
struct Layer {
    ~Layer() { Order::gone << QStringLiteral("layer %1").arg(N); }
};
} // namespace

TEST(PlatformRegistry, LayersGoTheLastInstalledFirst)
{
    Order::gone.clear();
    platform::install(std::make_shared<Layer<1>>());
    platform::install(std::make_shared<Layer<2>>());
    platform::install(std::make_shared<Layer<3>>());
    platform::uninstallAll();
    EXPECT_EQ(Order::gone, QStringList({"layer 3", "layer 2", "layer 1"}));
    EXPECT_FALSE(platform::has<Layer<1>>());
}

namespace {
struct Heard {
    QList<int> signals;
    bool onMainThread = true;
};
} // namespace

TEST(TerminationSignals, EachSignalReachesTheMainLoopAsItsNumber)
{
    Heard heard;
    {
        const platform::TerminationSignals watch([&](int signal) {
            heard.signals << signal;
            heard.onMainThread = heard.onMainThread && QThread::currentThread() == qApp->thread();
        });
        ::raise(SIGINT);
        ::raise(SIGTERM);
        EXPECT_TRUE(QTest::qWaitFor([&] { return heard.signals.size() == 2; }, 10000));
    }
    EXPECT_EQ(heard.signals, QList<int>({SIGINT, SIGTERM}));
    EXPECT_TRUE(heard.onMainThread);
    EXPECT_EQ(platform::TerminationSignals::name(SIGTERM), QStringLiteral("SIGTERM"));
}

// A background job of a shell ignores SIGINT from the start, so that the
// terminal's Control-C leaves it alone: it stays so.
TEST(TerminationSignals, ASignalIgnoredAtStartStaysIgnored)
{
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction before {};
    ASSERT_EQ(::sigaction(SIGINT, &ignore, &before), 0);
    QList<int> heard;
    {
        const platform::TerminationSignals watch([&](int signal) { heard << signal; });
        ::raise(SIGINT);
        ::raise(SIGTERM);
        // What arrives comes in order: SIGINT would be first.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !heard.isEmpty(); }, 10000));
    }
    EXPECT_EQ(heard, QList<int>({SIGTERM}));
    struct sigaction after {};
    ::sigaction(SIGINT, &before, &after);
    EXPECT_EQ(after.sa_handler, SIG_IGN) << "given back as it was";
}

TEST(TerminationSignalsDeathTest, ASecondSignalEndsAProcessWhoseQuitIsStuck)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const platform::TerminationSignals watch([](int) {});
            ::raise(SIGTERM);
            ::raise(SIGTERM);
            std::_Exit(0);
        },
        testing::KilledBySignal(SIGTERM), "");
}
