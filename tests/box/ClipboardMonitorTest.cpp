/*
 * Checks the clipboard monitor against the fake pasteboard and clock: content present at
 * construction never signals, changes are seen only on half-second ticks, and the poll stops
 * scheduling itself while nothing changes.
 */
#include "FakePasteboard.h"
#include "FakeScheduler.h"
#include "TestPlatform.h"

#include "box/ClipboardMonitor.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

TEST(ClipboardMonitor, LaunchContentIsSeenAndEachPollSignalsAtMostOnce)
{
    testenv::pasteboard().copyText(QStringLiteral("there before launch"));
    ClipboardMonitor monitor;
    QSignalSpy spy(&monitor, &ClipboardMonitor::onCopy);
    // Four ticks pass with the launch content unchanged, so it is the baseline and signals
    // nothing.
    testenv::scheduler().advance(2.0);
    EXPECT_EQ(spy.count(), 0);

    testenv::pasteboard().copyText(QStringLiteral("a"));
    testenv::pasteboard().copyImage(QImage(2, 2, QImage::Format_ARGB32));
    testenv::pasteboard().copyNothingReadable();
    testenv::scheduler().advance(0.49);
    EXPECT_EQ(spy.count(), 0) << "the poll runs every 0.5 s";
    testenv::scheduler().advance(0.01);
    EXPECT_EQ(spy.count(), 1) << "three changes between two polls count once";

    testenv::pasteboard().copyText(QStringLiteral("same"));
    testenv::scheduler().advance(0.5);
    testenv::pasteboard().copyText(QStringLiteral("same"));
    testenv::scheduler().advance(0.5);
    EXPECT_EQ(spy.count(), 3) << "the same text copied twice is two copies";

    testenv::pasteboard().ownerQuits();
    testenv::scheduler().advance(2.0);
    EXPECT_EQ(spy.count(), 3) << "an owner that quits copied nothing";
}

TEST(ClipboardMonitor, AtRestThePollSleepsAndACopyIsSeenOnItsTick)
{
    ClipboardMonitor monitor;
    QSignalSpy spy(&monitor, &ClipboardMonitor::onCopy);
    testenv::scheduler().advance(0.5);
    EXPECT_EQ(testenv::scheduler().pendingCount(), 0) << "nothing wakes while the clipboard is still";

    testenv::scheduler().advance(1.7);
    testenv::pasteboard().copyText(QStringLiteral("later"));
    // The copy lands at 2.2 s and the next grid tick is at 2.5 s, so at 2.49 s nothing has fired.
    testenv::scheduler().advance(0.29);
    EXPECT_EQ(spy.count(), 0) << "the copy waits for the tick on the half-second grid";
    testenv::scheduler().advance(0.01);
    EXPECT_EQ(spy.count(), 1);
    testenv::scheduler().advance(0.5);
    EXPECT_EQ(testenv::scheduler().pendingCount(), 0);
}
