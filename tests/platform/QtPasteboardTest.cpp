#include "platform/QtPasteboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <gtest/gtest.h>

TEST(QtPasteboard, CountsChangesAndReadsWhatWasWritten)
{
    platform::QtPasteboard board;
    const int start = board.changeCount();
    board.writeString(QStringLiteral("hello"));
    EXPECT_EQ(board.changeCount(), start + 1);
    EXPECT_EQ(board.string(), QStringLiteral("hello"));
    EXPECT_FALSE(board.isConcealed());

    const QList<QUrl> files{QUrl::fromLocalFile("/tmp/a b.txt"), QUrl::fromLocalFile("/tmp/c.png")};
    board.writeFileUrls(files);
    EXPECT_EQ(board.changeCount(), start + 2);
    EXPECT_EQ(board.fileUrls(), files);
    EXPECT_EQ(board.string(), std::nullopt) << "file copies carry no plain text";
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    EXPECT_EQ(data->data("x-special/gnome-copied-files"), QByteArray("copy\nfile:///tmp/a%20b.txt\nfile:///tmp/c.png"));
}

TEST(QtPasteboard, SecretMarkedTextIsConcealedAndImagesAreRead)
{
    platform::QtPasteboard board;
    auto* secret = new QMimeData;
    secret->setText(QStringLiteral("hunter2"));
    secret->setData(QStringLiteral("x-kde-passwordManagerHint"), "secret");
    QGuiApplication::clipboard()->setMimeData(secret);
    EXPECT_TRUE(board.isConcealed());

    QImage image(4, 3, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QGuiApplication::clipboard()->setImage(image);
    ASSERT_TRUE(board.image().has_value());
    EXPECT_EQ(board.image()->size(), QSize(4, 3));
    EXPECT_FALSE(board.isConcealed());
}

TEST(QtPasteboard, ContentAtStartCountsOnceAndAnEmptiedClipboardIsNoChange)
{
    QGuiApplication::clipboard()->clear();
    EXPECT_EQ(platform::QtPasteboard().changeCount(), 0);
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    platform::QtPasteboard board;
    EXPECT_EQ(board.changeCount(), 1);
    QGuiApplication::clipboard()->clear();
    EXPECT_EQ(board.changeCount(), 1);
    EXPECT_EQ(board.string(), std::nullopt);
}
