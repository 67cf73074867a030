#include "TestClipboardOwner.h"
#include "TestDisplay.h"
#include "TestPlatform.h"
#include "TestProcess.h"

#include "platform/X11Pasteboard.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

QByteArray png(const QSize& size, const QColor& color)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    // Noise below the first row and column, so a large image stays large as PNG.
    quint32 seed = 12345;
    for (int y = 1; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 1; x < size.width(); ++x)
            line[x] = (seed = seed * 1664525u + 1013904223u) | 0xff000000u;
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

class X11PasteboardTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (!display.isRunning())
            GTEST_SKIP() << "no X server could be started (Xvfb is missing); the X11 clipboard is not tested";
    }

    std::shared_ptr<platform::X11Pasteboard> open(
        double timeout = 2.0, qint64 limit = platform::X11Pasteboard::kMaxTransferBytes)
    {
        auto board = platform::X11Pasteboard::open(display.name(), timeout, nullptr, limit);
        EXPECT_TRUE(board) << "the reader could not connect to " << display.name().constData();
        if (board)
            arrivals = std::make_unique<QSignalSpy>(board.get(), &platform::X11Pasteboard::contentsArrived);
        return board;
    }

    // Waits, with the event loop running, until the reader has finished n changes.
    bool arrived(int n, int timeoutMs = 5000)
    {
        return QTest::qWaitFor([&] { return arrivals->count() >= n; }, timeoutMs);
    }

    // xclip serving the bytes as the one format, in the foreground so the
    // test owns the process.
    void xclip(const QByteArray& target, const QByteArray& bytes, QStringList extra = {})
    {
        auto process = std::make_unique<TestProcess>();
        process->setProcessEnvironment(display.environment());
        process->start(QStringLiteral("xclip"), QStringList{"-quiet", "-selection", "clipboard", "-t",
                                                    QString::fromLatin1(target), "-i"} + extra);
        ASSERT_TRUE(process->waitForStarted(5000)) << "xclip is missing";
        process->write(bytes);
        process->closeWriteChannel();
        tools.push_back(std::move(process));
    }

    // Another program pasting: xclip asking for the text.
    std::unique_ptr<QProcess> startPaste()
    {
        auto process = std::make_unique<TestProcess>();
        process->setProcessEnvironment(display.environment());
        process->start(QStringLiteral("xclip"), {"-o", "-selection", "clipboard", "-t", "UTF8_STRING"});
        EXPECT_TRUE(process->waitForStarted(5000)) << "xclip is missing";
        return process;
    }
    // What it got; a paste that never ends (an owner left waiting for an
    // earlier transfer) gets nothing.
    static QByteArray pasted(QProcess& paste)
    {
        if (!paste.waitForFinished(30000)) {
            paste.kill();
            paste.waitForFinished(5000);
            return {};
        }
        return paste.readAllStandardOutput();
    }
    QByteArray paste()
    {
        const std::unique_ptr<QProcess> process = startPaste();
        return pasted(*process);
    }

    void TearDown() override
    {
        for (auto& tool : tools) {
            tool->kill();
            tool->waitForFinished(5000);
        }
    }

    TestDisplay display;
    std::unique_ptr<QSignalSpy> arrivals;
    std::vector<std::unique_ptr<QProcess>> tools;
};

// A text of numbered lines, so a piece lost or repeated shows.
QByteArray numberedLines(qsizetype size)
{
    QByteArray text;
    text.reserve(size + 64);
    for (int i = 0; text.size() < size; ++i)
        text += "line " + QByteArray::number(i) + " of a long text copied to the clipboard\n";
    text.truncate(size);
    return text;
}

} // namespace

TEST_F(X11PasteboardTest, ContentThereAtStartCountsOnceAndArrivesWithoutTheMainThreadWaiting)
{
    {
        auto board = open();
        ASSERT_TRUE(board);
        EXPECT_EQ(board->changeCount(), 0) << "an empty clipboard at start is no change";
        EXPECT_FALSE(board->isReading());
    }
    TestClipboardOwner owner(display.name(), {{"UTF8_STRING", "there before start"}});
    ASSERT_TRUE(owner.owns());
    auto board = open();
    ASSERT_TRUE(board);
    EXPECT_EQ(board->changeCount(), 1) << "counted at once, so a monitor made now sees it as old";
    EXPECT_TRUE(board->isReading());
    EXPECT_EQ(board->string(), std::nullopt);
    ASSERT_TRUE(arrived(1));
    EXPECT_FALSE(board->isReading());
    EXPECT_EQ(board->changeCount(), 1);
    EXPECT_EQ(board->string(), QStringLiteral("there before start"));
}

TEST_F(X11PasteboardTest, EachCopyOfARealToolArrivesWhole)
{
    auto board = open();
    ASSERT_TRUE(board);
    const QByteArray bigImage = png(QSize(1000, 800), Qt::darkCyan);
    ASSERT_GT(bigImage.size(), 2 << 20) << "large enough to travel in pieces";
    xclip("image/png", bigImage);
    ASSERT_TRUE(arrived(1));
    ASSERT_TRUE(board->image().has_value());
    EXPECT_EQ(board->image()->size(), QSize(1000, 800));
    EXPECT_EQ(board->image()->pixelColor(0, 799), QColor(Qt::darkCyan));
    EXPECT_EQ(board->image()->pixel(999, 799), QImage::fromData(bigImage).pixel(999, 799));

    xclip("UTF8_STRING", QStringLiteral("Grüße\nline two").toUtf8());
    ASSERT_TRUE(arrived(2));
    EXPECT_EQ(board->string(), QStringLiteral("Grüße\nline two"));
    EXPECT_EQ(board->image(), std::nullopt);

    xclip("text/uri-list", "file:///tmp/a%20b.txt\r\n# a comment\r\nhttps://example.org/x\r\nfile:///tmp/c.png\r\n");
    ASSERT_TRUE(arrived(3));
    EXPECT_EQ(board->fileUrls(), (QList<QUrl>{QUrl::fromLocalFile("/tmp/a b.txt"), QUrl::fromLocalFile("/tmp/c.png")}));
    EXPECT_EQ(board->string(), std::nullopt);

    xclip("UTF8_STRING", QByteArray());
    ASSERT_TRUE(arrived(4));
    EXPECT_EQ(board->string(), QString()) << "an empty text is a text";
    EXPECT_EQ(board->changeCount(), 4);
}

TEST_F(X11PasteboardTest, AnOwnerThatNeverAnswersIsGivenUpAfterOneTimeout)
{
    auto board = open(0.3);
    ASSERT_TRUE(board);
    TestClipboardOwner hung(display.name(), {{"UTF8_STRING", "never sent"}}, TestClipboardOwner::Answers::never);
    ASSERT_TRUE(arrived(1));
    EXPECT_EQ(board->changeCount(), 0) << "nothing could be read, so nothing was copied";
    EXPECT_EQ(board->string(), std::nullopt);
    EXPECT_EQ(testenv::logLines().filter(QStringLiteral("did not answer")).size(), 1) << testenv::logLines().join('\n').toStdString();

    TestClipboardOwner next(display.name(), {{"UTF8_STRING", "after the hung one"}});
    ASSERT_TRUE(arrived(2));
    EXPECT_EQ(board->changeCount(), 1);
    EXPECT_EQ(board->string(), QStringLiteral("after the hung one"));
}

TEST_F(X11PasteboardTest, ANewCopyEndsTheWaitForAHungOwner)
{
    auto board = open(30);
    ASSERT_TRUE(board);
    TestClipboardOwner hung(display.name(), {{"UTF8_STRING", "never sent"}}, TestClipboardOwner::Answers::never);
    QTest::qWait(100);
    TestClipboardOwner next(display.name(), {{"UTF8_STRING", "read at once"}});
    ASSERT_TRUE(arrived(1, 10000)) << "the reader still waits for the hung owner";
    EXPECT_EQ(board->string(), QStringLiteral("read at once"));
    EXPECT_EQ(board->changeCount(), 1);
}

TEST_F(X11PasteboardTest, AnOwnerThatQuitsLeavesAnEmptyClipboardAndNoCopy)
{
    auto board = open();
    ASSERT_TRUE(board);
    auto owner = std::make_unique<TestClipboardOwner>(display.name(), TestClipboardOwner::Formats{{"UTF8_STRING", "soon gone"}});
    ASSERT_TRUE(arrived(1));
    EXPECT_EQ(board->changeCount(), 1);
    owner->quit();
    ASSERT_TRUE(arrived(2));
    EXPECT_EQ(board->changeCount(), 1);
    EXPECT_EQ(board->string(), std::nullopt);
}

TEST_F(X11PasteboardTest, TakesImageTextAndTheSecretHintFromOneCopy)
{
    auto board = open();
    ASSERT_TRUE(board);
    TestClipboardOwner owner(display.name(),
        {{"x-kde-passwordManagerHint", "secret\n"}, {"text/html", "<b>pw</b>"}, {"UTF8_STRING", "hunter2"},
            {"image/bmp", QByteArray("not really an image")}, {"image/png", png(QSize(8, 6), Qt::red)}});
    ASSERT_TRUE(arrived(1));
    EXPECT_TRUE(board->isConcealed());
    EXPECT_EQ(board->string(), QStringLiteral("hunter2"));
    ASSERT_TRUE(board->image().has_value()) << "PNG is preferred over the other image formats on offer";
    EXPECT_EQ(board->image()->size(), QSize(8, 6));

    TestClipboardOwner opaque(display.name(), {{"application/x-private", "bytes"}});
    ASSERT_TRUE(arrived(2));
    EXPECT_EQ(board->changeCount(), 2) << "a copy of something neither text nor image is still a copy";
    EXPECT_EQ(board->string(), std::nullopt);
    EXPECT_EQ(board->image(), std::nullopt);
    EXPECT_FALSE(board->isConcealed());
}

TEST_F(X11PasteboardTest, OwnWritesCountAtOnce)
{
    auto board = open();
    ASSERT_TRUE(board);
    board->writeString(QStringLiteral("edited"));
    EXPECT_EQ(board->changeCount(), 1);
    EXPECT_EQ(board->string(), QStringLiteral("edited"));
    board->writeFileUrls({QUrl::fromLocalFile("/tmp/x.txt")});
    EXPECT_EQ(board->changeCount(), 2);
    EXPECT_EQ(board->fileUrls(), QList<QUrl>{QUrl::fromLocalFile("/tmp/x.txt")});
    EXPECT_EQ(board->string(), std::nullopt);
}

// xclip sends a large text in pieces of about a megabyte and serves one
// requestor at a time, without end for one that stops taking pieces.
TEST_F(X11PasteboardTest, ATextInPiecesIsTakenWholeOrDroppedAndOtherProgramsStillPasteAllOfIt)
{
    const qint64 limit = 2 << 20;
    struct Case {
        const char* what;
        qsizetype size;
        bool taken;
    };
    const Case cases[] = {
        {"within the limit", 3 << 19, true},
        {"past the limit", 5 << 20, false},
    };
    auto board = open(5.0, limit);
    ASSERT_TRUE(board);
    int copies = 0;
    for (const Case& c : cases) {
        const QByteArray text = numberedLines(c.size);
        xclip("UTF8_STRING", text);
        ASSERT_TRUE(arrived(++copies, 20000)) << c.what;
        EXPECT_EQ(board->changeCount(), copies) << c.what;
        EXPECT_EQ(board->string().has_value(), c.taken) << c.what;
        EXPECT_TRUE(!c.taken || board->string() == QString::fromUtf8(text)) << c.what;
        EXPECT_EQ(board->isTextTooLarge(), !c.taken) << c.what;
        const QByteArray other = paste();
        EXPECT_EQ(other.size(), text.size()) << c.what << ": another program pastes all of it";
        EXPECT_TRUE(other == text) << c.what;
    }
    EXPECT_EQ(testenv::logLines(),
        QStringList{QStringLiteral("Pasteboard: Kept nothing of a clipboard transfer larger than %1 bytes").arg(limit)});
}

// An owner that serves one requestor at a time keeps the others waiting
// while the reader takes its pieces: they are served once the reader has
// taken the last, also of a text it does not keep.
TEST_F(X11PasteboardTest, AnotherProgramPastingWhileTheReaderTakesATextGetsAllOfIt)
{
    auto board = open(30.0, 1 << 20);
    ASSERT_TRUE(board);
    const QByteArray text = numberedLines(3 << 20);
    TestClipboardOwner owner(display.name(), {{"UTF8_STRING", text}}, 64 << 10, 0, /*held=*/true);
    ASSERT_TRUE(owner.owns());
    ASSERT_TRUE(QTest::qWaitFor([&] { return owner.transfersBegun() == 1; }, 10000));
    const std::unique_ptr<QProcess> other = startPaste();
    ASSERT_TRUE(QTest::qWaitFor([&] { return owner.requestsWaiting() == 1; }, 10000)) << "xclip asked while the reader was taking the text";
    owner.letGo();
    const QByteArray got = pasted(*other);
    EXPECT_EQ(got.size(), text.size());
    EXPECT_TRUE(got == text);
    ASSERT_TRUE(arrived(1));
    EXPECT_TRUE(board->isTextTooLarge());
    EXPECT_EQ(owner.transfersEnded(), 2);
}

// The reader may stop wanting a text it is taking: a newer copy arrives, the
// owner pauses longer than the reader waits, or the application quits. The
// owner still gets every piece taken.
TEST_F(X11PasteboardTest, ATransferInPiecesThatIsNoLongerWantedIsStillTakenToItsEnd)
{
    enum class Cut { newerCopy, ownerPauses, readerGoes };
    struct Case {
        const char* what;
        Cut cut;
    };
    const Case cases[] = {{"a newer copy", Cut::newerCopy}, {"the owner pauses", Cut::ownerPauses},
        {"the reader goes", Cut::readerGoes}};
    for (const Case& c : cases) {
        testenv::clearLog();
        auto board = open(c.cut == Cut::ownerPauses ? 0.3 : 30.0);
        ASSERT_TRUE(board) << c.what;
        // Quitting, the reader still takes the pieces of a slow owner; the
        // newer copy comes while the first owner holds its first piece back.
        const bool quits = c.cut == Cut::readerGoes;
        // Sixteen slow pieces when quitting: well within what the quit waits.
        TestClipboardOwner first(display.name(), {{"UTF8_STRING", numberedLines(quits ? 1 << 18 : 1 << 20)}}, 16 << 10,
            quits ? 10 : 0, /*held=*/!quits);
        ASSERT_TRUE(QTest::qWaitFor([&] { return first.transfersBegun() == 1; }, 10000)) << c.what;
        if (quits) {
            board.reset();
        } else if (c.cut == Cut::ownerPauses) {
            ASSERT_TRUE(arrived(1)) << c.what;
            EXPECT_EQ(board->string(), std::nullopt) << c.what;
            EXPECT_EQ(testenv::logLines().filter(QStringLiteral("did not answer")).size(), 1) << c.what;
            first.letGo();
        } else {
            TestClipboardOwner second(display.name(), {{"UTF8_STRING", "the newer copy"}});
            ASSERT_TRUE(arrived(1)) << c.what;
            EXPECT_EQ(board->string(), QStringLiteral("the newer copy")) << c.what;
            first.letGo();
        }
        EXPECT_TRUE(QTest::qWaitFor([&] { return first.transfersEnded() == 1; }, 10000))
            << c.what << ": the first owner still waits for the reader to take a piece";
    }
}

// The quit waits for transfers under way, but not for an owner that would
// take half a minute to send the rest.
TEST_F(X11PasteboardTest, QuittingLeavesAnOwnerThatTricklesItsPiecesUnfinished)
{
    testenv::clearLog();
    auto board = open(30.0);
    ASSERT_TRUE(board);
    TestClipboardOwner trickling(display.name(), {{"UTF8_STRING", numberedLines(1 << 20)}}, 16 << 10, 500);
    ASSERT_TRUE(QTest::qWaitFor([&] { return trickling.transfersBegun() == 1; }, 10000));
    // Sixty-four pieces at half a second each: a reader that waited for
    // them all would return only once the owner had ended the transfer.
    board.reset();
    EXPECT_EQ(trickling.transfersEnded(), 0) << "the quit waited for every piece of a trickling owner";
    EXPECT_EQ(testenv::logLines().filter(QStringLiteral("Left a clipboard transfer unfinished at quit")).size(), 1);
}
