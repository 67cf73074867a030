#include "BoxViewFixture.h"
#include "TestClipboardOwner.h"
#include "TestDisplay.h"
#include "TestProcess.h"

#include "box/ClipboardEditorOverlay.h"
#include "box/ClipboardMonitor.h"
#include "box/ClipboardSection.h"
#include "platform/Platform.h"
#include "platform/X11Pasteboard.h"
#include "ui/Button.h"
#include "ui/TextEditor.h"

#include <QBuffer>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#include <functional>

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

TEST_F(BoxClipboard, AnEditorLeftAsItOpenedSavesOnlyOverTheTextItOpenedOn)
{
    struct Case {
        const char* what;
        std::function<void(FakePasteboard&)> meanwhile;
        QString typed;
        QStringList writes;
    };
    const Case cases[] = {
        {"nothing else copied: saved as it is, copied anew", {}, {}, {"text:copied"}},
        {"an image copied meanwhile", [](FakePasteboard& p) { p.copyImage(redSquare()); }, {}, {}},
        {"another text copied meanwhile", [](FakePasteboard& p) { p.copyText("later"); }, {}, {}},
        {"a text too large copied meanwhile", [](FakePasteboard& p) { p.copyTextTooLarge(); }, {}, {}},
        {"typed into, after an image came", [](FakePasteboard& p) { p.copyImage(redSquare()); }, " and more",
            {"text:copied and more"}},
    };
    for (const Case& c : cases) {
        FakePasteboard& pasteboard = testenv::pasteboard();
        auto manager = start();
        pasteboard.copyText(QStringLiteral("copied"));
        clock().advance(0.5);
        manager->beginClipboardEdit();
        EXPECT_EQ(manager->tempClipboardText(), QStringLiteral("copied")) << c.what;
        if (c.meanwhile)
            c.meanwhile(pasteboard);
        clock().advance(0.5);
        pasteboard.writes.clear();
        manager->setTempClipboardText(manager->tempClipboardText() + c.typed);
        manager->saveClipboardEdit();
        EXPECT_EQ(pasteboard.writes, c.writes) << c.what;
    }
}

namespace {

// The box and its panel on the real clipboard of an X server of the test's
// own, read with a limit of a megabyte; the copies come from xclip.
class BoxOnARealClipboard : public BoxViewFixture {
protected:
    static constexpr qint64 kLimit = 1 << 20;

    void SetUp() override
    {
        BoxFixture::SetUp();
        if (!display.isRunning())
            GTEST_SKIP() << "no X server could be started (Xvfb is missing); the real clipboard is not tested";
        board = platform::X11Pasteboard::open(display.name(), 10.0, nullptr, kLimit);
        ASSERT_TRUE(board);
        platform::install<platform::Pasteboard>(board);
        arrivals = std::make_unique<QSignalSpy>(board.get(), &platform::X11Pasteboard::contentsArrived);
        ThumbnailCache::shared().clear();
        manager = start();
        settings = std::make_unique<SettingsManager>();
        show();
    }

    void TearDown() override
    {
        for (auto& owner : owners) {
            owner->kill();
            owner->waitForFinished(5000);
        }
    }

    QProcess& xclip(QStringList arguments)
    {
        auto& process = owners.emplace_back(std::make_unique<TestProcess>());
        process->setProcessEnvironment(display.environment());
        process->start(QStringLiteral("xclip"), QStringList{"-selection", "clipboard"} + arguments);
        EXPECT_TRUE(process->waitForStarted(5000)) << "xclip is missing";
        return *process;
    }

    // A copy by another application, read by the board and taken by the store's poll.
    void copy(const QByteArray& target, const QByteArray& bytes)
    {
        const int before = static_cast<int>(arrivals->count());
        QProcess& owner = xclip({"-quiet", "-t", QString::fromLatin1(target), "-i"});
        owner.write(bytes);
        owner.closeWriteChannel();
        ASSERT_TRUE(QTest::qWaitFor([&] { return arrivals->count() > before; }, 20000));
        clock().advance(0.5);
    }

    // Another program pasting.
    QByteArray paste(const QByteArray& target)
    {
        QProcess& other = xclip({"-o", "-t", QString::fromLatin1(target)});
        if (!other.waitForFinished(30000))
            return {};
        return other.readAllStandardOutput();
    }

    QStringList notes() const { return boxEntries(box).filter(QStringLiteral(".txt")); }

    TestDisplay display;
    std::shared_ptr<platform::X11Pasteboard> board;
    std::unique_ptr<QSignalSpy> arrivals;
    std::vector<std::unique_ptr<QProcess>> owners;
};

bool anythingDrawn(const QImage& frame)
{
    for (int y = 0; y < frame.height(); ++y) {
        for (int x = 0; x < frame.width(); ++x) {
            if (frame.pixel(x, y) != qRgb(0, 0, 0))
                return true;
        }
    }
    return false;
}

QByteArray pngOf(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

// What the clipboard holds that the store has no text of is shown as what it
// is, never as an older text; the editor opens on nothing, and its save,
// with nothing typed, leaves the clipboard to its owner.
TEST_F(BoxOnARealClipboard, WithNoTextToHoldTheEditorOpensEmptyAndItsSaveLeavesTheClipboard)
{
    QByteArray large;
    for (int i = 0; large.size() <= 3 * kLimit; ++i)
        large += "line " + QByteArray::number(i) + " of a text too large to keep\n";
    struct Case {
        const char* what;
        QByteArray before; // a short text copied first
        QByteArray target;
        QByteArray copied;
        QString shown;
    };
    const Case cases[] = {
        {"only an image", {}, "image/png", pngOf(redSquare()), BoxManager::kWaitingForCopy},
        {"a text too large to take, after a short one", "a short text!\n", "UTF8_STRING", large,
            BoxManager::kTextTooLarge},
    };
    ClipboardSection* section = view->clipboardSection();
    ASSERT_TRUE(section);
    for (const Case& c : cases) {
        if (!c.before.isEmpty()) {
            copy("UTF8_STRING", c.before);
            ASSERT_EQ(section->shownText(), QString::fromUtf8(c.before)) << c.what;
        }
        copy(c.target, c.copied);
        EXPECT_EQ(section->shownText(), c.shown) << c.what;
        section->saveToBox();
        clock().runPending();
        EXPECT_TRUE(notes().isEmpty()) << c.what << ": a notice is not filed";

        const int copies = board->changeCount();
        doubleClick(section);
        clock().runPending();
        ASSERT_TRUE(view->editorOverlay()) << c.what;
        ui::TextEditor* editor = view->editorOverlay()->editor();
        EXPECT_EQ(editor->text(), QString()) << c.what;
        // It says why it is empty, dimmed.
        QImage frame(editor->size().toSize(), QImage::Format_ARGB32_Premultiplied);
        frame.fill(Qt::black);
        QPainter painter(&frame);
        editor->paint(&painter, nullptr, nullptr);
        painter.end();
        EXPECT_TRUE(anythingDrawn(frame)) << c.what;

        click(find<ui::Button>("editorSave"));
        clock().runPending();
        EXPECT_FALSE(manager->isEditingClipboard()) << c.what;
        EXPECT_EQ(board->changeCount(), copies) << c.what << ": nothing was written";
        EXPECT_EQ(board->string(), std::nullopt) << c.what;
        EXPECT_EQ(section->shownText(), c.shown) << c.what;
        const QByteArray pasted = paste(c.target);
        EXPECT_EQ(pasted.size(), c.copied.size()) << c.what << ": another program pastes all of it";
        EXPECT_TRUE(pasted == c.copied) << c.what;
        clock().advance(1);
        EXPECT_TRUE(notes().isEmpty()) << c.what;
    }
}
