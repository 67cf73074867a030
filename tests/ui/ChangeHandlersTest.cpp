/*
 * Checks ui::ChangeHandlers, which pairs a value reader with a handler. invalidate() only marks
 * work, and the fake scheduler's runPending() then runs the handlers whose reader returns a value
 * different from the last one seen, in the order the handlers were registered.
 */
#include "FakeScheduler.h"
#include "TestPlatform.h"

#include "ui/ChangeHandlers.h"

#include <gtest/gtest.h>

TEST(ChangeHandlers, RunAfterTheTurnInOrderWithTheNewValueAndNeverForTheInitialOne)
{
    int a = 1;
    bool b = false;
    QStringList calls;
    ui::ChangeHandlers handlers;
    handlers.onChange<int>([&] { return a; }, [&](const int& v) { calls << QStringLiteral("a=%1").arg(v); });
    handlers.onChange<bool>([&] { return b; }, [&](const bool& v) { calls << QStringLiteral("b=%1").arg(v); });

    // Running the queue right after registration calls nothing, because the starting values are
    // not changes.
    testenv::scheduler().runPending();
    EXPECT_TRUE(calls.isEmpty());

    b = true;
    a = 5;
    handlers.invalidate();
    EXPECT_TRUE(calls.isEmpty()) << "nothing runs inside the change itself";
    testenv::scheduler().runPending();
    // b changed first, yet a's handler runs first, so the order follows registration and not the
    // order of the changes.
    EXPECT_EQ(calls, QStringList({"a=5", "b=1"}));
}

TEST(ChangeHandlers, ValueThatReturnsWithinOneTurnRunsNothing)
{
    int a = 1;
    int runs = 0;
    ui::ChangeHandlers handlers;
    handlers.onChange<int>([&] { return a; }, [&](const int&) { ++runs; });
    a = 2;
    handlers.invalidate();
    a = 1;
    handlers.invalidate();
    testenv::scheduler().runPending();
    EXPECT_EQ(runs, 0);
}

TEST(ChangeHandlers, ChangesMadeByHandlersAreSettledInTheSameTurn)
{
    int a = 0, b = 0;
    QStringList calls;
    ui::ChangeHandlers handlers;
    handlers.onChange<int>([&] { return b; }, [&](const int& v) { calls << QStringLiteral("b=%1").arg(v); });
    handlers.onChange<int>([&] { return a; }, [&](const int& v) {
        calls << QStringLiteral("a=%1").arg(v);
        b = v * 10;
        handlers.invalidate();
    });
    a = 1;
    handlers.invalidate();
    testenv::scheduler().runPending();
    // b's handler is registered first but runs second, because a's handler changed b and
    // invalidated again. A pendingCount() of 0 shows that this second round finished in the same
    // turn and did not queue another.
    EXPECT_EQ(calls, QStringList({"a=1", "b=10"}));
    EXPECT_EQ(testenv::scheduler().pendingCount(), 0);
}

TEST(ChangeHandlers, EndlessPingPongStopsWithALogLine)
{
    int a = 0;
    ui::ChangeHandlers handlers;
    handlers.onChange<int>([&] { return a; }, [&](const int&) { ++a; });
    a = 1;
    // Each handler run changes a again, so settling never reaches a steady state; settle() is
    // expected to give up and write exactly one log line instead of looping.
    handlers.settle();
    EXPECT_EQ(testenv::logLines().size(), 1);
}
