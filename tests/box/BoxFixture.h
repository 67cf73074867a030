#pragma once

#include "FakeFileOperations.h"
#include "FakePasteboard.h"
#include "FakeScheduler.h"
#include "FakeTrash.h"
#include "TestPlatform.h"

#include "box/BoxManager.h"
#include "platform/PosixPaths.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

#include <fcntl.h>
#include <sys/stat.h>

inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

// A fresh Desktop, Trash and temporary folder for every test; the box store
// runs in virtual time.
class BoxFixture : public testing::Test {
public:
    static QString trashDir() { return qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Trash"); }
    static QString tempDir() { return testenv::homeDir() + QStringLiteral("/box-tmp"); }

protected:
    void SetUp() override
    {
        desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
        box = desktop + QStringLiteral("/ZORIM Box");
        for (const QString& path : {desktop, trashDir(), tempDir()})
            platform::posix::removeTree(QFile::encodeName(path));
        QDir().mkpath(tempDir());
        qputenv("TMPDIR", QFile::encodeName(tempDir()));
        outside = testenv::makeTempDir(QStringLiteral("outside"));
    }

    // Builds the store and lets its first listings land.
    std::unique_ptr<BoxManager> start()
    {
        auto manager = std::make_unique<BoxManager>();
        clock().runPending();
        return manager;
    }

    static FakeScheduler& clock() { return testenv::scheduler(); }
    // The clock's whole seconds since 1970, as box names carry them.
    static QString seconds() { return QString::number(clock().now().toSecsSinceEpoch()); }

    static QString write(const QString& path, const QByteArray& content = "x")
    {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
        file.write(content);
        return path;
    }

    // Sets the modification time of the entry itself (a link, not its target).
    static void touch(const QString& path, const QDateTime& modified)
    {
        const qint64 ms = modified.toMSecsSinceEpoch();
        const struct timespec times[2] = {{ms / 1000, (ms % 1000) * 1'000'000}, {ms / 1000, (ms % 1000) * 1'000'000}};
        EXPECT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW), 0);
    }

    static QByteArray read(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
    }

    // File names of the listed items, in list order.
    static QStringList names(const BoxManager& manager)
    {
        QStringList out;
        for (const BoxItem& item : manager.droppedFiles()) {
            if (const auto* file = item.asFile())
                out << file->url.fileName();
            else
                out << QStringLiteral("<") + item.id() + QStringLiteral(">");
        }
        return out;
    }

    static QStringList boxEntries(const QString& folder)
    {
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
            QDir::Name);
    }

    QString desktop;
    QString box;
    QString outside;
};
