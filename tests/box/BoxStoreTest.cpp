#include "BoxFixture.h"

#include "platform/Defaults.h"
#include "platform/Log.h"
#include "settings/SettingsManager.h"

#include <QSignalSpy>

#include <cmath>
#include <limits>

#include <unistd.h>

using BoxStore = BoxFixture;

TEST_F(BoxStore, CreatesTheMissingFolderAndPublishesTheListingOnTheNextTurn)
{
    ASSERT_FALSE(QFileInfo::exists(desktop));
    BoxManager manager;
    EXPECT_TRUE(QFileInfo(box).isDir()) << "the Desktop and the box are made at construction";
    EXPECT_EQ(manager.clipboardContent(), QStringLiteral("Waiting for copy..."));

    write(box + QStringLiteral("/a.txt"));
    QSignalSpy spy(&manager, &BoxManager::changed);
    manager.addFiles({QUrl::fromLocalFile(write(outside + QStringLiteral("/b.txt")))});
    EXPECT_TRUE(manager.droppedFiles().isEmpty()) << "the listing lands on the main queue, after the caller returns";
    clock().runPending();
    EXPECT_EQ(names(manager).size(), 2);
    EXPECT_GE(spy.count(), 1);
}

// Every entry shows, dotfiles too (a dropped .env is the user's like any
// other file); only the hidden copies still being made do not.
TEST_F(BoxStore, ListsEveryEntryButCopiesUnderWayNewestFirstWithoutDescending)
{
    QDir().mkpath(box + QStringLiteral("/folder"));
    const QDateTime base = clock().now();
    touch(write(box + QStringLiteral("/old.txt")), base.addDays(-3));
    touch(write(box + QStringLiteral("/new.txt")), base.addDays(-1));
    touch(write(box + QStringLiteral("/twin-b.txt")), base.addDays(-2));
    touch(write(box + QStringLiteral("/twin-a.txt")), base.addDays(-2));
    write(box + QStringLiteral("/folder/inner.txt"));
    touch(box + QStringLiteral("/folder"), base.addDays(-4));
    touch(write(box + QStringLiteral("/.env")), base.addDays(-6));
    ASSERT_EQ(::symlink("/nowhere", QFile::encodeName(box + QStringLiteral("/dangling")).constData()), 0);
    touch(box + QStringLiteral("/dangling"), base.addDays(-5));

    clock().holdBackground = true;
    auto manager = start();
    write(box + QStringLiteral("/.zorim-copy-Ab12Cd"), "a copy under way");
    manager->addText(QStringLiteral("listed again"));
    clock().runPending();
    EXPECT_EQ(names(*manager), QStringList({"listed again " + seconds() + ".txt", "new.txt", "twin-a.txt", "twin-b.txt",
                                   "old.txt", "folder", "dangling", ".env"}));
    EXPECT_EQ(manager->droppedFiles().at(1).id(),
        QString::fromUtf8(QUrl::fromLocalFile(box + QStringLiteral("/new.txt")).toEncoded()));
    EXPECT_TRUE(manager->droppedFiles().first().id().contains(QStringLiteral("ZORIM%20Box")));
}

TEST_F(BoxStore, AnOccupiedBoxPathIsLeftAloneAndEveryListingReportsIt)
{
    QDir().mkpath(desktop);
    write(box, "not a folder");
    auto manager = start();
    EXPECT_EQ(read(box), QByteArray("not a folder"));
    EXPECT_TRUE(manager->droppedFiles().isEmpty());
    EXPECT_EQ(testenv::logLines().filter(QStringLiteral("Error loading box content: ")).size(), 1);
    EXPECT_EQ(testenv::logLines().filter(QStringLiteral("Error during auto-cleanup: ")).size(), 1);

    manager->addFiles({QUrl::fromLocalFile(write(outside + QStringLiteral("/a.txt")))});
    manager->addText(QStringLiteral("note"));
    clock().runPending();
    EXPECT_EQ(testenv::logLines().filter(QStringLiteral("Error copying file to box: ")).size(), 1);
    EXPECT_EQ(testenv::logLines().filter(QStringLiteral("Error saving text to box: ")).size(), 1);
    EXPECT_EQ(read(box), QByteArray("not a folder"));
}

// A taken name: the stamped name first, then " 2", " 3", ...
TEST_F(BoxStore, DroppedFilesTakeTheirNameThenTheStampedNameThenANumber)
{
    auto manager = start();
    const QString s = seconds();
    struct Case {
        QString name;
        QStringList expected; // names in the box after three drops of this name
    };
    const Case cases[] = {
        {"report.pdf", {"report.pdf", "report_" + s + ".pdf", "report_" + s + " 2.pdf"}},
        {"README", {"README", "README_" + s + ".", "README_" + s + " 2."}},
        {"archive.tar.gz", {"archive.tar.gz", "archive.tar_" + s + ".gz", "archive.tar_" + s + " 2.gz"}},
    };
    for (const Case& c : cases) {
        for (int i = 0; i < 3; ++i) {
            const QString folder = testenv::makeTempDir(QStringLiteral("drop"));
            manager->addFiles({QUrl::fromLocalFile(write(folder + '/' + c.name, QByteArray::number(i)))});
            clock().runPending();
        }
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(read(box + '/' + c.expected[i]), QByteArray::number(i)) << c.expected[i].toStdString();
    }
    clock().runPending();
    EXPECT_EQ(names(*manager).size(), 9);
    EXPECT_TRUE(testenv::logLines().filter(QStringLiteral("Error copying")).isEmpty());
}

// A row let go over the box again, or the box reached through a link to the
// Desktop: the file is there already, so nothing is filed and it counts as added.
TEST_F(BoxStore, AFileAlreadyInTheBoxIsNotFiledAgainAndAVanishedOneIsSkipped)
{
    auto manager = start();
    const QString inside = write(box + QStringLiteral("/a.txt"), "inside");
    QDir().mkpath(box + QStringLiteral("/folder"));
    const QString viaLink = outside + QStringLiteral("/desk");
    ASSERT_EQ(::symlink(QFile::encodeName(desktop).constData(), QFile::encodeName(viaLink).constData()), 0);
    manager->addFiles({QUrl::fromLocalFile(inside), QUrl::fromLocalFile(viaLink + QStringLiteral("/ZORIM Box/a.txt")),
        QUrl::fromLocalFile(box + QStringLiteral("/folder/")), QUrl::fromLocalFile(box + QStringLiteral("/gone.txt")),
        QUrl::fromLocalFile(outside + QStringLiteral("/missing.txt")),
        QUrl::fromLocalFile(write(outside + QStringLiteral("/b.txt")))});
    clock().runPending();
    EXPECT_EQ(boxEntries(box), QStringList({"a.txt", "b.txt", "folder"}));
    EXPECT_EQ(read(inside), QByteArray("inside"));
    EXPECT_EQ(names(*manager).size(), 3);
    const QStringList errors = testenv::logLines().filter(QStringLiteral("Error copying file to box: "));
    ASSERT_EQ(errors.size(), 1) << "the vanished file of the box itself counts as added";
    EXPECT_TRUE(errors[0].contains(QStringLiteral("missing.txt")));
}

TEST_F(BoxStore, AnEmptyDropChangesNothing)
{
    auto manager = start();
    QSignalSpy spy(manager.get(), &BoxManager::changed);
    manager->addFiles({});
    clock().runPending();
    EXPECT_EQ(spy.count(), 0);
}

TEST_F(BoxStore, CopiesFoldersWholeLinksAsLinksAndKeepsModificationTimes)
{
    auto manager = start();
    const QString folder = outside + QStringLiteral("/Project");
    QDir().mkpath(folder + QStringLiteral("/sub"));
    write(folder + QStringLiteral("/sub/.env"), "hidden inside");
    ASSERT_EQ(::symlink("sub/.env", QFile::encodeName(folder + QStringLiteral("/link")).constData()), 0);
    const QDateTime old = QDateTime(QDate(2020, 2, 3), QTime(4, 5, 6), Qt::UTC);
    touch(write(folder + QStringLiteral("/doc.txt")), old);
    touch(folder, old);

    manager->addFiles({QUrl::fromLocalFile(folder + QStringLiteral("/"))});
    clock().runPending();
    EXPECT_EQ(names(*manager), QStringList{"Project"}) << "a trailing slash still names the folder";
    const QString copy = box + QStringLiteral("/Project");
    EXPECT_EQ(read(copy + QStringLiteral("/sub/.env")), QByteArray("hidden inside"));
    EXPECT_EQ(QFileInfo(copy + QStringLiteral("/link")).symLinkTarget(), copy + QStringLiteral("/sub/.env"));
    EXPECT_TRUE(QFileInfo(copy + QStringLiteral("/link")).isSymLink());
    EXPECT_EQ(QFileInfo(copy + QStringLiteral("/doc.txt")).lastModified().toUTC(), old);
    EXPECT_EQ(QFileInfo(copy).lastModified().toUTC(), old);
}

TEST_F(BoxStore, RejectsDropsThatCannotBeCopiedSafely)
{
    auto manager = start();
    write(box + QStringLiteral("/keep.txt"), "keep");
    const QList<QUrl> drops{
        QUrl::fromLocalFile(box),
        QUrl::fromLocalFile(desktop),
        QUrl::fromLocalFile(testenv::homeDir()),
        QUrl::fromLocalFile(QStringLiteral("/")),
        QUrl(QStringLiteral("https://example.com/file.pdf")),
        QUrl::fromLocalFile(outside + QStringLiteral("/.")),
        QUrl::fromLocalFile(outside + QStringLiteral("/..")),
        QUrl(QStringLiteral("file:")),
    };
    for (const QUrl& url : drops) {
        testenv::clearLog();
        manager->addFiles({url});
        clock().runPending();
        const QStringList errors = testenv::logLines().filter(QStringLiteral("Error copying file to box: "));
        EXPECT_EQ(errors.size(), 1) << url.toString().toStdString();
    }
    clock().runPending();
    EXPECT_EQ(boxEntries(box), QStringList{"keep.txt"});
    EXPECT_EQ(read(box + QStringLiteral("/keep.txt")), QByteArray("keep"));
}

TEST_F(BoxStore, ALinkToTheDesktopIsCopiedAsALink)
{
    auto manager = start();
    const QString link = outside + QStringLiteral("/to-desktop");
    ASSERT_EQ(::symlink(QFile::encodeName(desktop).constData(), QFile::encodeName(link).constData()), 0);
    manager->addFiles({QUrl::fromLocalFile(link)});
    clock().runPending();
    EXPECT_TRUE(QFileInfo(box + QStringLiteral("/to-desktop")).isSymLink());
}

// A dropped link whose target is relative would dangle in the box: the box
// files a link to the same target by its absolute path, read from where the
// dropped link lies.
TEST_F(BoxStore, ADroppedRelativeLinkStillLeadsToTheDroppedFilesContent)
{
    auto manager = start();
    QDir().mkpath(outside + QStringLiteral("/Documents/sub"));
    QDir().mkpath(outside + QStringLiteral("/links"));
    write(outside + QStringLiteral("/Documents/report.txt"), "report");
    write(outside + QStringLiteral("/Documents/sub/deep.txt"), "deep");
    write(outside + QStringLiteral("/links/beside.txt"), "beside");
    // The links folder reached through a link of its own elsewhere.
    const QString alias = testenv::makeTempDir(QStringLiteral("alias")) + QStringLiteral("/links");
    ASSERT_EQ(::symlink(QFile::encodeName(outside + QStringLiteral("/links")).constData(), QFile::encodeName(alias).constData()), 0);
    struct Case {
        const char* link; // in the links folder
        const char* target;
        QString droppedFrom;
        QByteArray content;
    };
    const Case cases[] = {
        {"report.txt", "../Documents/report.txt", outside + QStringLiteral("/links"), "report"},
        {"beside-link.txt", "beside.txt", outside + QStringLiteral("/links"), "beside"},
        {"deep.txt", "./../Documents/sub/../sub/deep.txt", outside + QStringLiteral("/links"), "deep"},
        {"through-alias.txt", "../Documents/report.txt", alias, "report"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(::symlink(c.target, QFile::encodeName(outside + QStringLiteral("/links/") + c.link).constData()), 0);
        manager->addFiles({QUrl::fromLocalFile(c.droppedFrom + QLatin1Char('/') + c.link)});
        clock().runPending();
        const QString filed = box + QLatin1Char('/') + c.link;
        EXPECT_TRUE(QFileInfo(filed).isSymLink()) << c.link << ": a link stays a link";
        EXPECT_TRUE(QFileInfo(filed).symLinkTarget().startsWith(QLatin1Char('/'))) << c.link;
        EXPECT_EQ(read(filed), c.content) << c.link << " -> " << QFileInfo(filed).symLinkTarget().toStdString();
    }
    EXPECT_TRUE(testenv::logLines().filter(QStringLiteral("Error")).isEmpty());
}

// A dropped dotfile (a secret left on the Desktop) shows and leaves like every
// other file; one named like the box's own hidden copies takes the stamped
// name, so it is neither hidden nor swept.
TEST_F(BoxStore, ADroppedDotfileIsListedAndLeavesLikeAnyOther)
{
    auto manager = start();
    manager->addFiles({QUrl::fromLocalFile(write(outside + QStringLiteral("/.env"), "API_KEY=secret\n")),
        QUrl::fromLocalFile(write(outside + QStringLiteral("/.zorim-copy-Ab12Cd"), "the user's"))});
    clock().runPending();
    QStringList listed = names(*manager);
    listed.sort();
    EXPECT_EQ(listed, QStringList({".env", ".zorim-copy-Ab12Cd_" + seconds() + "."}));
    EXPECT_EQ(read(box + QStringLiteral("/.env")), QByteArray("API_KEY=secret\n"));

    manager->clearFiles();
    clock().runPending();
    EXPECT_TRUE(boxEntries(box).isEmpty()) << boxEntries(box).join(", ").toStdString();
    EXPECT_EQ(read(trashDir() + QStringLiteral("/files/.env")), QByteArray("API_KEY=secret\n"));
}

TEST_F(BoxStore, NotesAreNamedAfterTheirTitleAndNeverReplaceEachOther)
{
    auto manager = start();
    const QString s = seconds();
    manager->addText(QStringLiteral("Meeting notes\nwith more lines"));
    manager->addText(QStringLiteral("Meeting notes\nwith more lines, again"));
    manager->addText(QStringLiteral("caf\u00e9 \u2603"));
    clock().runPending();
    EXPECT_EQ(read(box + QStringLiteral("/Meeting notes\nwith m ") + s + QStringLiteral(".txt")),
        QByteArray("Meeting notes\nwith more lines"));
    EXPECT_EQ(read(box + QStringLiteral("/Meeting notes\nwith m ") + s + QStringLiteral(" 2.txt")),
        QByteArray("Meeting notes\nwith more lines, again"));
    EXPECT_EQ(read(box + QStringLiteral("/caf\u00e9 \u2603 ") + s + QStringLiteral(".txt")),
        QStringLiteral("caf\u00e9 \u2603").toUtf8())
        << "UTF-8 without a byte-order mark";
    EXPECT_EQ(names(*manager).size(), 3);
}

TEST_F(BoxStore, ANoteTitleWithNulOrOfManyBytesStillSaves)
{
    auto manager = start();
    const QString zalgo = QStringLiteral("e") + QString(40, QChar(0x0301));
    manager->addText(QStringLiteral("a") + QChar(u'\0') + QStringLiteral("b"));
    manager->addText(zalgo.repeated(20));
    clock().runPending();
    EXPECT_EQ(names(*manager).size(), 2);
    EXPECT_TRUE(testenv::logLines().filter(QStringLiteral("Error saving text")).isEmpty());
    EXPECT_TRUE(QFileInfo::exists(box + QStringLiteral("/a-b ") + seconds() + QStringLiteral(".txt")));
}

TEST_F(BoxStore, AFullDiskIsReportedForNotesAndDrops)
{
    auto manager = start();
    testenv::fileOperations().failWith = ENOSPC;
    QSignalSpy spy(manager.get(), &BoxManager::droppedFilesChanged);
    manager->addText(QStringLiteral("hello"));
    clock().runPending();
    EXPECT_EQ(spy.count(), 0);
    const QStringList errors = testenv::logLines().filter(QStringLiteral("Error saving text to box: "));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains(QStringLiteral("No space left on device")));

    const QString source = write(outside + QStringLiteral("/a.txt"), "still here");
    manager->addFiles({QUrl::fromLocalFile(source)});
    clock().runPending();
    EXPECT_EQ(testenv::logLines().filter(QStringLiteral("Error copying file to box: ")).size(), 1);
    EXPECT_EQ(spy.count(), 1) << "a drop lists the folder even when every copy failed";
    EXPECT_TRUE(boxEntries(box).isEmpty());
    EXPECT_EQ(read(source), QByteArray("still here"));
}

TEST_F(BoxStore, ANoteThatStartsWithAFullStopIsNamedWithoutItSoItIsListedAndCleaned)
{
    auto manager = start();
    const QString s = seconds();
    manager->addText(QStringLiteral(".env values"));
    manager->addText(QStringLiteral(" ..  . .hidden twice"));
    manager->addText(QStringLiteral("..."));
    clock().runPending();
    EXPECT_EQ(boxEntries(box),
        QStringList({"Text Note " + s + ".txt", "env values " + s + ".txt", "hidden twice " + s + ".txt"}));
    EXPECT_EQ(read(box + "/env values " + s + ".txt"), QByteArray(".env values")) << "the text itself is kept whole";
    EXPECT_EQ(names(*manager).size(), 3);
    clock().setNow(clock().now().addYears(100));
    clock().advance(600);
    EXPECT_TRUE(boxEntries(box).isEmpty()) << "the clean-up reaches them";
}

namespace {
struct RetentionCase {
    const char* name;
    QVariant stored; // invalid: unset
    double maxAgeSeconds;
};
} // namespace

TEST_F(BoxStore, RetentionKeepsTheExactAgeAndTrashesOneSecondMore)
{
    const RetentionCase cases[] = {
        {"unset", QVariant(), 8 * 3600},
        {"zero", 0.0, 8 * 3600},
        {"negative", -3.0, 8 * 3600},
        {"not a number", std::numeric_limits<double>::quiet_NaN(), 8 * 3600},
        {"text", QStringLiteral("24"), 8 * 3600},
        {"one and a half", 1.5, 5400},
    };
    for (const RetentionCase& c : cases) {
        SCOPED_TRACE(c.name);
        testenv::installFakes();
        SetUp();
        if (c.stored.isValid())
            testenv::defaults().setObject(QStringLiteral("kBoxRetentionHours"), c.stored);
        QDir().mkpath(box);
        const QDateTime now = clock().now();
        auto& files = testenv::fileOperations();
        write(box + QStringLiteral("/exact.txt"));
        write(box + QStringLiteral("/older.txt"));
        write(box + QStringLiteral("/undated.txt"));
        write(box + QStringLiteral("/.env-old"));
        files.createdDates[QStringLiteral("exact.txt")] = now.addSecs(-qint64(c.maxAgeSeconds));
        files.createdDates[QStringLiteral("older.txt")] = now.addSecs(-qint64(c.maxAgeSeconds) - 1);
        files.createdDates[QStringLiteral("undated.txt")] = std::nullopt;
        files.createdDates[QStringLiteral(".env-old")] = now.addYears(-1);

        auto manager = start();
        QStringList listed = names(*manager);
        listed.sort();
        EXPECT_EQ(listed, QStringList({"exact.txt", "undated.txt"}));
        QStringList moved = testenv::trash().moved;
        moved.sort();
        EXPECT_EQ(moved, QStringList({".env-old", "older.txt"})) << "a dotfile leaves like every other";
        EXPECT_TRUE(testenv::logged(QStringLiteral("Box Auto-Clear: Removed older.txt (Age: %1h)")
                                        .arg(platform::numberText((c.maxAgeSeconds + 1) / 3600))));
        EXPECT_TRUE(QFileInfo::exists(trashDir() + QStringLiteral("/files/older.txt")));
        EXPECT_FALSE(QFileInfo::exists(box + QStringLiteral("/.env-old")));
    }
}

TEST_F(BoxStore, TheRetentionSetInTheSettingsStoreIsTheOneTheCleanUpReads)
{
    SettingsManager settings;
    settings.setBoxRetentionHours(0.5);
    QDir().mkpath(box);
    write(box + QStringLiteral("/a.txt"));
    testenv::fileOperations().createdDates[QStringLiteral("a.txt")] = clock().now().addSecs(-1801);
    auto manager = start();
    EXPECT_EQ(testenv::trash().moved, QStringList{"a.txt"});
}

TEST_F(BoxStore, CleanUpRunsEveryTenMinutesAndReportsAMoveThatFailedAsAFailure)
{
    auto manager = start();
    auto& files = testenv::fileOperations();
    write(box + QStringLiteral("/stuck.txt"));
    write(box + QStringLiteral("/late.txt"));
    const QDateTime created = clock().now().addSecs(-9 * 3600 + 600);
    files.createdDates[QStringLiteral("stuck.txt")] = created;
    files.createdDates[QStringLiteral("late.txt")] = created;
    testenv::trash().refuseNames << QStringLiteral("stuck.txt");

    clock().advance(599);
    EXPECT_TRUE(testenv::trash().moved.isEmpty());
    clock().advance(1);
    EXPECT_EQ(testenv::trash().moved, QStringList{"late.txt"});
    EXPECT_TRUE(testenv::logged(QStringLiteral("Box Auto-Clear: Removed late.txt (Age: 9.0h)")));
    EXPECT_TRUE(testenv::logLines().filter(QStringLiteral("Removed stuck.txt")).isEmpty())
        << "a file that stayed was not removed";
    EXPECT_TRUE(testenv::logged(QStringLiteral("Error during auto-cleanup: Permission denied (") + box
        + QStringLiteral("/stuck.txt)")));
    EXPECT_EQ(names(*manager), QStringList{"stuck.txt"});
}

TEST_F(BoxStore, ACleanUpPassOverAMissingFolderReportsAndDoesNotList)
{
    auto manager = start();
    QDir(box).removeRecursively();
    testenv::clearLog();
    clock().advance(600);
    EXPECT_EQ(testenv::logLines().size(), 1);
    EXPECT_TRUE(testenv::logLines().value(0).startsWith(QStringLiteral("Error during auto-cleanup: ")));
}

TEST_F(BoxStore, ClearGoesOnPastAFileThatWillNotMoveAndListsAtTheEnd)
{
    auto manager = start();
    QDir().mkpath(box + QStringLiteral("/b-folder/inner"));
    write(box + QStringLiteral("/b-folder/inner/x.txt"));
    write(box + QStringLiteral("/a.txt"));
    write(box + QStringLiteral("/c.txt"));
    write(box + QStringLiteral("/.env"));
    testenv::trash().refuseNames << QStringLiteral("a.txt");
    manager->clearFiles();
    clock().runPending();

    EXPECT_EQ(names(*manager), QStringList{"a.txt"});
    EXPECT_EQ(boxEntries(box), QStringList({"a.txt"})) << "a dotfile is cleared like every other";
    EXPECT_TRUE(QFileInfo::exists(trashDir() + QStringLiteral("/files/b-folder/inner/x.txt")));
    EXPECT_TRUE(QFileInfo::exists(trashDir() + QStringLiteral("/info/c.txt.trashinfo")));
    const QStringList errors = testenv::logLines().filter(QStringLiteral("Error clearing box: "));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains(QStringLiteral("a.txt")));
}

TEST_F(BoxStore, NamesThatAreNotUtf8GoToTheTrashUnderTheirOwnName)
{
    QDir().mkpath(box);
    const QByteArray raw = QFile::encodeName(box) + "/bad\xff.txt";
    // What the bad name decodes to, and so the file a careless move would take.
    const QString lookalike = QFile::decodeName(raw);
    write(lookalike, "lookalike");
    const int fd = ::open(raw.constData(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "raw", 3), 3);
    ::close(fd);
    const QByteArray trash = QFile::encodeName(trashDir());
    const QByteArray trashed = trash + "/files/bad\xff.txt";
    struct stat st {};

    auto manager = start();
    EXPECT_EQ(names(*manager).size(), 2);
    clock().setNow(clock().now().addYears(100));
    clock().advance(600);
    EXPECT_EQ(testenv::trash().moved.size(), 2) << "both are old, and each goes under its own name";
    EXPECT_EQ(read(trashDir() + QStringLiteral("/files/") + QFileInfo(lookalike).fileName()), QByteArray("lookalike"));
    EXPECT_EQ(::lstat(trashed.constData(), &st), 0);
    EXPECT_EQ(st.st_size, 3);
    EXPECT_NE(::lstat(raw.constData(), &st), 0);
    EXPECT_TRUE(testenv::logLines().filter(QStringLiteral("Error during auto-cleanup: ")).isEmpty());

    const int again = ::open(raw.constData(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(again, 0);
    ::close(again);
    manager->clearFiles();
    EXPECT_NE(::lstat(raw.constData(), &st), 0);
    EXPECT_EQ(::lstat((trash + "/files/bad\xff 2.txt").constData(), &st), 0);
    EXPECT_TRUE(testenv::logLines().filter(QStringLiteral("Error clearing box: ")).isEmpty());
    // The toolkit's own clean-up cannot name these.
    for (const QByteArray& name : {QByteArray("bad\xff.txt"), QByteArray("bad\xff 2.txt")}) {
        ::unlink((trash + "/files/" + name).constData());
        ::unlink((trash + "/info/" + name + ".trashinfo").constData());
    }
}

TEST_F(BoxStore, LinksInTheBoxGoToTheTrashAsLinks)
{
    QDir().mkpath(box);
    const QString target = write(outside + QStringLiteral("/target.txt"), "stays");
    ASSERT_EQ(::symlink("/nowhere/at/all", QFile::encodeName(box + QStringLiteral("/dangling")).constData()), 0);
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(box + QStringLiteral("/to target")).constData()), 0);
    ASSERT_EQ(::symlink("/dev/shm", QFile::encodeName(box + QStringLiteral("/to another volume")).constData()), 0);
    auto& files = testenv::fileOperations();
    for (const char* name : {"dangling", "to target"})
        files.createdDates[QString::fromLatin1(name)] = clock().now().addDays(-1);

    auto manager = start();
    QStringList moved = testenv::trash().moved;
    moved.sort();
    EXPECT_EQ(moved, QStringList({"dangling", "to target"}));
    EXPECT_TRUE(QFileInfo(trashDir() + QStringLiteral("/files/dangling")).isSymLink());
    EXPECT_EQ(read(target), QByteArray("stays"));
    EXPECT_TRUE(testenv::logged(QStringLiteral("Box Auto-Clear: Removed dangling (Age: 24.0h)")));

    manager->clearFiles();
    clock().runPending();
    EXPECT_TRUE(boxEntries(box).isEmpty());
    EXPECT_TRUE(QFileInfo(trashDir() + QStringLiteral("/files/to another volume")).isSymLink());
    EXPECT_TRUE(testenv::logLines().filter(QStringLiteral("Error")).isEmpty()) << testenv::logLines().join('\n').toStdString();
}

TEST_F(BoxStore, AFolderWithAPipeOrSocketIsCopiedWithoutThem)
{
    auto manager = start();
    const QString folder = outside + QStringLiteral("/Project");
    QDir().mkpath(folder + QStringLiteral("/run"));
    write(folder + QStringLiteral("/notes.txt"), "notes");
    ASSERT_EQ(::mkfifo(QFile::encodeName(folder + QStringLiteral("/run/fifo")).constData(), 0600), 0);
    manager->addFiles({QUrl::fromLocalFile(folder)});
    clock().runPending();
    EXPECT_EQ(names(*manager), QStringList{"Project"});
    EXPECT_EQ(read(box + QStringLiteral("/Project/notes.txt")), QByteArray("notes"));
    EXPECT_TRUE(QFileInfo(box + QStringLiteral("/Project/run")).isDir());
    EXPECT_FALSE(QFileInfo::exists(box + QStringLiteral("/Project/run/fifo")));
    EXPECT_EQ(testenv::logLines(),
        QStringList{QStringLiteral("FileOperations: Left out %1/run/fifo (a pipe)").arg(folder)});
}
