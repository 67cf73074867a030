#include "TestPlatform.h"

#include "platform/InstanceLock.h"

#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>

using platform::InstanceLock;

TEST(InstanceLock, TheFirstHoldsUntilItEndsAndLaterOnesFindItHeld)
{
    const QString path = testenv::makeTempDir(QStringLiteral("lock")) + QStringLiteral("/zorim.lock");
    auto first = std::make_unique<InstanceLock>(path);
    EXPECT_EQ(first->state(), InstanceLock::State::held);
    {
        const InstanceLock second(path);
        EXPECT_EQ(second.state(), InstanceLock::State::heldElsewhere);
        EXPECT_TRUE(second.error().isEmpty());
    }
    EXPECT_EQ(InstanceLock(path).state(), InstanceLock::State::heldElsewhere) << "a refused start takes nothing away";
    first.reset();
    EXPECT_EQ(InstanceLock(path).state(), InstanceLock::State::held) << "free again once the first ends";
}

// A process that let the lock go at its quit but has not ended (a thread of it
// held by a share) and a start after it: each lock here is one process's
// (the marks are locks of open files, not of processes). The start takes
// the lock and knows of the earlier process for as long as that lives; a
// refused start leaves no mark behind.
TEST(InstanceLock, AStartAfterAReleaseRunsAndKnowsOfTheProcessStillEnding)
{
    const QString path = testenv::makeTempDir(QStringLiteral("lock")) + QStringLiteral("/zorim.lock");
    auto ending = std::make_unique<InstanceLock>(path);
    ASSERT_EQ(ending->state(), InstanceLock::State::held);
    EXPECT_FALSE(ending->earlierProcessEnding());
    EXPECT_FALSE(ending->othersAlive());
    ending->release();

    const InstanceLock next(path);
    ASSERT_EQ(next.state(), InstanceLock::State::held);
    EXPECT_TRUE(next.earlierProcessEnding());
    EXPECT_TRUE(next.othersAlive());
    EXPECT_TRUE(ending->othersAlive()) << "the process still ending knows of the later start";

    EXPECT_EQ(InstanceLock(path).state(), InstanceLock::State::heldElsewhere);
    ending.reset();
    EXPECT_FALSE(next.othersAlive()) << "neither the ended process nor the refused start is left";
}

TEST(InstanceLock, WhatLiesAtThePathNeverHangsOrFollowsALink)
{
    const QString dir = testenv::makeTempDir(QStringLiteral("lock"));
    const QString fifo = dir + QStringLiteral("/fifo.lock");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_NE(InstanceLock(fifo).state(), InstanceLock::State::heldElsewhere) << "returns at once";

    const QString target = dir + QStringLiteral("/elsewhere");
    ASSERT_TRUE(QFile::link(target, dir + QStringLiteral("/link.lock")));
    const InstanceLock linked(dir + QStringLiteral("/link.lock"));
    EXPECT_EQ(linked.state(), InstanceLock::State::unavailable);
    EXPECT_FALSE(linked.error().isEmpty());
    EXPECT_FALSE(QFile::exists(target)) << "nothing created through the link";

    EXPECT_EQ(InstanceLock(dir + QStringLiteral("/no/such/folder/zorim.lock")).state(), InstanceLock::State::unavailable);
}
