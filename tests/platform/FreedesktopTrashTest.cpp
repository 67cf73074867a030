#include "TestPlatform.h"

#include "platform/FreedesktopTrash.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <gtest/gtest.h>

TEST(FreedesktopTrash, MovesEntriesWhereTheFileManagerCanRestoreThem)
{
    const QString trash = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Trash");
    QDir(qEnvironmentVariable("XDG_DATA_HOME")).removeRecursively(); // a fresh account has no data folder yet
    const QString dir = testenv::makeTempDir(QStringLiteral("trash"));
    QFile file(dir + QStringLiteral("/note one.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("keep me");
    file.close();
    QDir().mkpath(dir + QStringLiteral("/folder/inner"));

    platform::FreedesktopTrash bin;
    EXPECT_EQ(bin.moveToTrash(dir + QStringLiteral("/note one.txt")), std::nullopt);
    EXPECT_EQ(bin.moveToTrash(dir + QStringLiteral("/folder")), std::nullopt);
    EXPECT_FALSE(QFileInfo::exists(dir + QStringLiteral("/note one.txt")));
    QFile trashed(trash + QStringLiteral("/files/note one.txt"));
    ASSERT_TRUE(trashed.open(QIODevice::ReadOnly));
    EXPECT_EQ(trashed.readAll(), QByteArray("keep me"));
    EXPECT_TRUE(QFileInfo(trash + QStringLiteral("/files/folder/inner")).isDir());
    QFile info(trash + QStringLiteral("/info/note one.txt.trashinfo"));
    ASSERT_TRUE(info.open(QIODevice::ReadOnly));
    const QByteArray record = info.readAll();
    // Qt 6.4 writes the path as it is, later versions percent-encode it.
    EXPECT_TRUE(record.contains("Path=" + QFile::encodeName(dir + QStringLiteral("/note one.txt")))
        || record.contains("Path=" + QUrl::toPercentEncoding(dir + QStringLiteral("/note one.txt"), "/")))
        << record.toStdString();

    const std::optional<QString> missing = bin.moveToTrash(dir + QStringLiteral("/nothing"));
    ASSERT_TRUE(missing.has_value());
    EXPECT_TRUE(missing->contains(QStringLiteral("/nothing")));
}

TEST(FreedesktopTrash, RefusesRatherThanMovingFilesAnywhereElse)
{
    const QString data = qEnvironmentVariable("XDG_DATA_HOME");
    QDir(data).removeRecursively();
    QDir().mkpath(data);
    QFile blocker(data + QStringLiteral("/Trash"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)); // a plain file where the Trash belongs
    blocker.close();
    const QString dir = testenv::makeTempDir(QStringLiteral("trash"));
    QFile file(dir + QStringLiteral("/a.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    platform::FreedesktopTrash bin;
    EXPECT_TRUE(bin.moveToTrash(dir + QStringLiteral("/a.txt")).has_value());
    EXPECT_TRUE(QFileInfo::exists(dir + QStringLiteral("/a.txt")));
    EXPECT_FALSE(QFileInfo::exists(QDir::currentPath() + QStringLiteral("/files/a.txt")));
    QFile::remove(data + QStringLiteral("/Trash"));
}
