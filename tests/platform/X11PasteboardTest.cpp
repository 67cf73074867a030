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

    std::shared_ptr<platform::X11Pasteboard> open(double timeout = 2.0)
    {
        auto board = platform::X11Pasteboard::open(display.name(), timeout);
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
