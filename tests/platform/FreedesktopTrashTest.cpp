#include "TestPlatform.h"

#include "RawFiles.h"

#include "platform/FreedesktopTrash.h"
#include "platform/PosixPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray bytes(const QString& path)
{
    return QFile::encodeName(path);
}

using testenv::putRaw;
using testenv::rawContent;

bool isEntry(const QByteArray& path)
{
    struct stat st {};
    return ::lstat(path.constData(), &st) == 0;
}

// What a file manager reads back from an info record.
struct Record {
    QByteArray path;
    QByteArray deletionDate;
};
Record readRecord(const QByteArray& infoPath)
{
    Record record;
    const QList<QByteArray> lines = rawContent(infoPath).split('\n');
    EXPECT_EQ(lines.value(0), QByteArray("[Trash Info]"));
    for (const QByteArray& line : lines) {
        if (line.startsWith("Path="))
            record.path = QByteArray::fromPercentEncoding(line.mid(5));
        else if (line.startsWith("DeletionDate="))
            record.deletionDate = line.mid(13);
    }
    return record;
}

class FreedesktopTrashTest : public testing::Test {
protected:
    void SetUp() override
    {
        platform::posix::removeTree(bytes(qEnvironmentVariable("XDG_DATA_HOME"))); // a fresh account has no data folder yet
        dir = bytes(testenv::makeTempDir(QStringLiteral("trash")));
    }

    // Names that are not UTF-8 are beyond the toolkit's own clean-up.
    void TearDown() override { platform::posix::removeTree(dir); }

    QByteArray trash = bytes(qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Trash"));
    QByteArray dir;
    platform::FreedesktopTrash bin;
};

} // namespace

TEST_F(FreedesktopTrashTest, AnyNameComesBackWhereItWasWithItsContent)
{
    // Names a note, a download or an old archive can have.
    const QByteArray names[] = {"note one.txt", "line\nbreak 1717243200.txt", "100% done.txt", "100%25.txt",
        "bad\xff\xfe name.txt", "#hash?query&amp.txt", "Grüße.txt", "trailing dot."};
    for (const QByteArray& name : names) {
        SCOPED_TRACE(name.toStdString());
        const QByteArray original = dir + '/' + name;
        putRaw(original, "content of " + name);
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        ASSERT_EQ(bin.moveToTrash(original), std::nullopt);
        EXPECT_FALSE(isEntry(original));

        const Record record = readRecord(trash + "/info/" + name + ".trashinfo");
        EXPECT_EQ(record.path, original);
        const QDateTime deleted = QDateTime::fromString(QString::fromLatin1(record.deletionDate), Qt::ISODate);
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d$"))
                        .match(QString::fromLatin1(record.deletionDate)).hasMatch())
            << "local time, without a zone";
        EXPECT_GE(deleted, before);
        EXPECT_LE(deleted, QDateTime::currentDateTime().addSecs(1));

        // Restoring, as a file manager does it.
        ASSERT_EQ(::rename((trash + "/files/" + name).constData(), record.path.constData()), 0);
        EXPECT_EQ(rawContent(original), "content of " + name);
    }
}

TEST_F(FreedesktopTrashTest, TakenNamesInTheTrashAreNeverReused)
{
    QDir().mkpath(QFile::decodeName(dir + "/a"));
    QDir().mkpath(QFile::decodeName(dir + "/b/inner"));
    QDir().mkpath(QFile::decodeName(trash + "/info"));
    QDir().mkpath(QFile::decodeName(trash + "/files"));
    // A record left without its file, and a file left without its record.
    putRaw(trash + "/info/report.pdf.trashinfo", "[Trash Info]\nPath=/elsewhere/report.pdf\n");
    putRaw(trash + "/files/report 2.pdf", "stray");
    putRaw(dir + "/a/report.pdf", "a");
    putRaw(dir + "/b/report.pdf", "b");
    putRaw(dir + "/b/inner/x", "x");

    ASSERT_EQ(bin.moveToTrash(dir + "/a/report.pdf"), std::nullopt);
    ASSERT_EQ(bin.moveToTrash(dir + "/b/report.pdf"), std::nullopt);
    ASSERT_EQ(bin.moveToTrash(dir + "/b/"), std::nullopt) << "a folder goes whole, a trailing slash or not";
    EXPECT_EQ(rawContent(trash + "/info/report.pdf.trashinfo"), QByteArray("[Trash Info]\nPath=/elsewhere/report.pdf\n"));
    EXPECT_EQ(rawContent(trash + "/files/report 2.pdf"), QByteArray("stray"));
    EXPECT_EQ(rawContent(trash + "/files/report 3.pdf"), QByteArray("a"));
    EXPECT_EQ(readRecord(trash + "/info/report 3.pdf.trashinfo").path, dir + "/a/report.pdf");
    EXPECT_EQ(rawContent(trash + "/files/report 4.pdf"), QByteArray("b"));
    EXPECT_EQ(rawContent(trash + "/files/b/inner/x"), QByteArray("x"));
    EXPECT_EQ(readRecord(trash + "/info/b.trashinfo").path, dir + "/b");
}

TEST_F(FreedesktopTrashTest, ALinkGoesToTheTrashItselfWhereverItPoints)
{
    // /dev/shm is a volume of its own on most systems: the target of a link
    // that pointed there used to be trashed into a Trash made on that volume.
    const QByteArray elsewhere = bytes(QStringLiteral("/dev/shm/zorim-trash-test-%1").arg(::getpid()));
    ASSERT_EQ(::mkdir(elsewhere.constData(), 0700), 0);
    putRaw(elsewhere + "/target.txt", "target");
    ASSERT_EQ(::symlink((elsewhere + "/target.txt").constData(), (dir + "/far link").constData()), 0);
    ASSERT_EQ(::symlink("/nowhere/at/all", (dir + "/dangling").constData()), 0);
    const QByteArray volumeTrash = "/dev/shm/.Trash-" + QByteArray::number(::getuid());
    const bool hadVolumeTrash = isEntry(volumeTrash);

    for (const QByteArray& name : {QByteArray("far link"), QByteArray("dangling")}) {
        SCOPED_TRACE(name.constData());
        ASSERT_EQ(bin.moveToTrash(dir + '/' + name), std::nullopt);
        struct stat st {};
        ASSERT_EQ(::lstat((trash + "/files/" + name).constData(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode));
        EXPECT_FALSE(isEntry(dir + '/' + name));
    }
    EXPECT_EQ(rawContent(elsewhere + "/target.txt"), QByteArray("target"));
    if (!hadVolumeTrash) {
        EXPECT_FALSE(isEntry(volumeTrash)) << "nothing was made on the target's volume";
    }
    ::unlink((elsewhere + "/target.txt").constData());
    ::rmdir(elsewhere.constData());
}

TEST_F(FreedesktopTrashTest, AnEntryOnAnotherVolumeGoesToThatVolumesTrash)
{
    const QByteArray volume = "/dev/shm";
    struct stat shm {};
    struct stat home {};
    if (::stat(volume.constData(), &shm) != 0 || ::stat(dir.constData(), &home) != 0 || shm.st_dev == home.st_dev)
        GTEST_SKIP() << "/dev/shm is not a volume of its own here";
    const QByteArray own = volume + "/.Trash-" + QByteArray::number(::getuid());
    const QByteArray name = "zorim-trash-test-" + QByteArray::number(::getpid()) + "\n.txt";
    putRaw(volume + '/' + name, "on another volume");

    ASSERT_EQ(bin.moveToTrash(volume + '/' + name), std::nullopt);
    EXPECT_EQ(rawContent(own + "/files/" + name), QByteArray("on another volume"));
    EXPECT_EQ(readRecord(own + "/info/" + name + ".trashinfo").path, name) << "relative to the volume's top";
    EXPECT_FALSE(isEntry(trash + "/files/" + name));
    ::unlink((own + "/files/" + name).constData());
    ::unlink((own + "/info/" + name + ".trashinfo").constData());
}

TEST_F(FreedesktopTrashTest, RefusesRatherThanMovingFilesAnywhereElse)
{
    const QByteArray data = bytes(qEnvironmentVariable("XDG_DATA_HOME"));
    QDir().mkpath(QFile::decodeName(data));
    putRaw(data + "/Trash", ""); // a plain file where the Trash belongs
    putRaw(dir + "/a.txt", "a");

    const std::optional<QString> blocked = bin.moveToTrash(dir + "/a.txt");
    ASSERT_TRUE(blocked.has_value());
    EXPECT_TRUE(blocked->contains(QStringLiteral("Trash")));
    EXPECT_TRUE(isEntry(dir + "/a.txt"));
    EXPECT_FALSE(isEntry(bytes(QDir::currentPath()) + "/files/a.txt"));
    ::unlink((data + "/Trash").constData());

    const std::optional<QString> missing = bin.moveToTrash(dir + "/nothing");
    ASSERT_TRUE(missing.has_value());
    EXPECT_TRUE(missing->contains(QStringLiteral("/nothing")));
    EXPECT_TRUE(bin.moveToTrash(dir + "/..").has_value());
}
