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
