#include "BoxFixture.h"
#include "TestClipboardOwner.h"
#include "TestDisplay.h"

#include "box/ClipboardMonitor.h"
#include "platform/Platform.h"
#include "platform/X11Pasteboard.h"

#include <QBuffer>
#include <QSignalSpy>
#include <QTest>

using BoxClipboard = BoxFixture;

namespace {
QImage redSquare()
{
    QImage image(6, 4, QImage::Format_ARGB32);
    image.fill(Qt::red);
    return image;
}
} // namespace

TEST_F(BoxClipboard, WhatThePasteboardHeldAtLaunchIsCapturedByTheFirstTick)
{
    testenv::pasteboard().copyText(QStringLiteral("from before launch"));
    auto manager = start();
    EXPECT_EQ(manager->clipboardContent(), QStringLiteral("Waiting for copy..."));
    clock().advance(0.5);
    EXPECT_EQ(manager->clipboardContent(), QStringLiteral("from before launch"));
}

TEST_F(BoxClipboard, AnImageAtLaunchBecomesACopiedImageFile)
{
    testenv::pasteboard().copyImage(redSquare(), QStringLiteral("and some text"));
    auto manager = start();
    clock().advance(0.5);
    EXPECT_EQ(names(*manager), QStringList{"Copied Image " + seconds() + ".png"});
    EXPECT_EQ(manager->clipboardContent(), QStringLiteral("Waiting for copy...")) << "the image wins over its text";
    const QImage saved(box + QStringLiteral("/Copied Image ") + seconds() + QStringLiteral(".png"));
    EXPECT_EQ(saved.size(), QSize(6, 4));
    EXPECT_EQ(saved.pixelColor(0, 0), QColor(Qt::red));
}

TEST_F(BoxClipboard, ContentWhoseOwnerHasNotAnsweredIsTakenWhenItArrives)
{
    testenv::pasteboard().copyAwaitingAnswer();
    auto manager = start();
    clock().advance(1.5);
    EXPECT_EQ(manager->clipboardContent(), QStringLiteral("Waiting for copy..."));
    testenv::pasteboard().answer(QStringLiteral("late but there"));
    clock().advance(0.5);
    EXPECT_EQ(manager->clipboardContent(), QStringLiteral("late but there"));
}

TEST_F(BoxClipboard, AnOwnerThatQuitsChangesNothing)
{
    auto manager = start();
    testenv::pasteboard().copyText(QStringLiteral("kept"));
    clock().advance(0.5);
    QSignalSpy spy(manager.get(), &BoxManager::changed);
    testenv::pasteboard().ownerQuits();
    clock().advance(2);
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(manager->clipboardContent(), QStringLiteral("kept"));
}

// The real clipboard of an X server of the test's own: what an application
// copied before start becomes one file, signals no copy, and the owner
// quitting later is no copy either.
TEST_F(BoxClipboard, AnImageOnARealClipboardAtStartIsSavedOnceAndSignalsNothing)
{
    TestDisplay display;
    if (!display.isRunning())
        GTEST_SKIP() << "no X server could be started (Xvfb is missing); the real clipboard is not tested";
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    redSquare().save(&buffer, "PNG");
    auto owner = std::make_unique<TestClipboardOwner>(
        display.name(), TestClipboardOwner::Formats{{"image/png", png}, {"UTF8_STRING", "caption"}});
    ASSERT_TRUE(owner->owns());
    auto board = platform::X11Pasteboard::open(display.name());
    ASSERT_TRUE(board);
    platform::install<platform::Pasteboard>(board);
    QSignalSpy arrivals(board.get(), &platform::X11Pasteboard::contentsArrived);

    ClipboardMonitor monitor;
    QSignalSpy copies(&monitor, &ClipboardMonitor::onCopy);
    auto manager = start();
    clock().advance(0.5);
    ASSERT_TRUE(QTest::qWaitFor([&] { return arrivals.count() == 1; }, 5000));
    clock().advance(0.5);
    EXPECT_EQ(names(*manager), QStringList{"Copied Image " + seconds() + ".png"});
    EXPECT_EQ(QImage(box + "/Copied Image " + seconds() + ".png").size(), QSize(6, 4));
    EXPECT_EQ(copies.count(), 0);

    owner->quit();
    ASSERT_TRUE(QTest::qWaitFor([&] { return arrivals.count() == 2; }, 5000));
    clock().advance(1);
    EXPECT_EQ(copies.count(), 0) << "an owner that quits copied nothing";
    EXPECT_EQ(names(*manager).size(), 1);
}

TEST_F(BoxClipboard, ImagesAreEncodedOffTheMainThreadAndFiledInTheOrderOfTheCopies)
{
    auto manager = start();
    clock().holdBackground = true;
    clock().advance(0.5);
    // Two images copied within one second, then a text.
    testenv::pasteboard().copyImage(redSquare());
    clock().advance(0.5);
    const QString s = seconds();
    testenv::pasteboard().copyImage(redSquare().scaled(3, 2));
    clock().advance(0.5);
    testenv::pasteboard().copyText(QStringLiteral("meanwhile"));
    clock().advance(0.5);
    EXPECT_EQ(manager->clipboardContent(), QStringLiteral("meanwhile")) << "the poll goes on while an image is encoded";
    EXPECT_TRUE(manager->droppedFiles().isEmpty());
    EXPECT_TRUE(boxEntries(box).isEmpty());

    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(clock().heldBackgroundCount(), 1) << "one image at a time";
        clock().runBackground();
        clock().runPending();
    }
    EXPECT_EQ(QImage(box + "/Copied Image " + s + ".png").size(), QSize(6, 4));
    EXPECT_EQ(QImage(box + "/Copied Image " + s + " 2.png").size(), QSize(3, 2));
    EXPECT_EQ(names(*manager).size(), 2);
}

TEST_F(BoxClipboard, SeveralCopiesBetweenTwoTicksCountOnceWithTheLastContent)
{
    auto manager = start();
    clock().advance(0.5);
    QSignalSpy spy(manager.get(), &BoxManager::clipboardContentChanged);
    testenv::pasteboard().copyText(QStringLiteral("one"));
    testenv::pasteboard().copyText(QStringLiteral("two"));
    testenv::pasteboard().copyText(QStringLiteral("three"));
    clock().advance(0.5);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(manager->clipboardContent(), QStringLiteral("three"));
    clock().advance(5);
    EXPECT_EQ(spy.count(), 1) << "an unchanged pasteboard is not read again";

    testenv::pasteboard().copyText(QStringLiteral("three"));
    clock().advance(0.5);
    EXPECT_EQ(spy.count(), 2) << "the same text copied again is a new copy";
}

TEST_F(BoxClipboard, SkipsPasswordsUnreadableContentAndImagesThatDoNotEncode)
{
    auto manager = start();
    testenv::pasteboard().copyText(QStringLiteral("visible"));
    clock().advance(0.5);
    testenv::pasteboard().copyText(QStringLiteral("hunter2"), /*concealed=*/true);
    clock().advance(0.5);
    EXPECT_EQ(manager->clipboardContent(), QStringLiteral("visible"));

    testenv::pasteboard().copyNothingReadable();
    clock().advance(0.5);
    testenv::pasteboard().copyImage(QImage());
    clock().advance(0.5);
    EXPECT_EQ(manager->clipboardContent(), QStringLiteral("visible"));
    EXPECT_TRUE(manager->droppedFiles().isEmpty());
    EXPECT_TRUE(testenv::logLines().isEmpty());
}

TEST_F(BoxClipboard, TwoImagesInOneSecondKeepBothFiles)
{
    auto manager = start();
    const QString s = seconds();
    manager->saveClipboardImage(redSquare());
    manager->saveClipboardImage(redSquare().scaled(2, 2));
    clock().runPending();
    EXPECT_EQ(QImage(box + "/Copied Image " + s + ".png").size(), QSize(6, 4));
    EXPECT_EQ(QImage(box + "/Copied Image " + s + " 2.png").size(), QSize(2, 2));
    EXPECT_EQ(names(*manager).size(), 2);
}

TEST_F(BoxClipboard, AnImageThatCannotBeWrittenIsReportedAndNotListed)
{
    auto manager = start();
    testenv::fileOperations().failWith = ENOSPC;
    QSignalSpy spy(manager.get(), &BoxManager::droppedFilesChanged);
    manager->saveClipboardImage(redSquare());
    clock().runPending();
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(testenv::logLines().filter(QStringLiteral("Failed to save clipboard image: ")).size(), 1);
}

TEST_F(BoxClipboard, EditedTextGoesBackToThePasteboardAndIsReadBackAsACopy)
{
    auto manager = start();
    clock().advance(0.5);
    QSignalSpy spy(manager.get(), &BoxManager::clipboardContentChanged);
    manager->updateClipboard(QStringLiteral("edited"));
    EXPECT_EQ(manager->clipboardContent(), QStringLiteral("edited"));
    EXPECT_EQ(testenv::pasteboard().writes, QStringList{"text:edited"});
    EXPECT_EQ(testenv::pasteboard().string(), QStringLiteral("edited"));
    clock().advance(0.5);
    EXPECT_EQ(spy.count(), 2) << "the box's own write counts as a copy";
    EXPECT_EQ(manager->clipboardContent(), QStringLiteral("edited"));
}

TEST_F(BoxClipboard, ThePollStopsWithTheStore)
{
    auto manager = start();
    const int before = clock().pendingCount();
    manager.reset();
    EXPECT_EQ(clock().pendingCount(), before - 2) << "both timers are cancelled";
    testenv::pasteboard().copyText(QStringLiteral("late"));
    clock().advance(1);
}
