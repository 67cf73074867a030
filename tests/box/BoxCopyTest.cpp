#include "BoxFixture.h"
#include "RawFiles.h"
#include "StalledShare.h"

#include "box/CopyJob.h"

#include "platform/Paths.h"

#include <QImage>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <cerrno>

#include <unistd.h>


// Copies into the box run on a worker, are made whole under no name the list
// shows, and take their name without replacing anything.
using BoxCopy = BoxFixture;

namespace {

// A file of a few pieces, so a copy of it can be caught half way.
constexpr qint64 kPiece = 4096;
QByteArray pieces(int count)
{
    QByteArray data;
    for (int i = 0; i < count; ++i)
        data += QByteArray(kPiece, char('a' + i));
    return data;
}

} // namespace

TEST_F(BoxCopy, ADropIsCopiedOffTheMainThreadAndShowsOnlyOnceWhole)
{
    auto manager = start();
    auto& files = testenv::fileOperations();
    files.setPieceBytes(kPiece);
    const QByteArray content = pieces(4);
    const QString source = write(outside + QStringLiteral("/big.bin"), content);

    clock().holdBackground = true;
    manager->addFiles({QUrl::fromLocalFile(source)});
    clock().runPending();
    EXPECT_EQ(clock().heldBackgroundCount(), 1) << "the copy waits for a worker; the main thread has returned";
    EXPECT_TRUE(boxEntries(box).isEmpty());

    // Half way through, neither the folder nor its listing shows the file.
    QStringList seenHalfWay;
    files.onPiece = [&](qint64 bytes) {
        if (bytes == 2 * kPiece) {
            // A hidden name may hold the copy meanwhile; the list never shows one.
            for (const QString& name : boxEntries(box)) {
                if (!name.startsWith(QLatin1Char('.')))
                    seenHalfWay << name;
            }
            for (const platform::FileEntry& entry : files.list(box).entries)
                seenHalfWay << entry.name;
        }
        return 0;
    };
    clock().runBackground();
    EXPECT_TRUE(seenHalfWay.isEmpty()) << seenHalfWay.join(", ").toStdString();
    EXPECT_EQ(read(box + QStringLiteral("/big.bin")), content);
    EXPECT_TRUE(manager->droppedFiles().isEmpty()) << "the row comes with the listing, on the main thread";
    clock().runPending();
    EXPECT_EQ(names(*manager), QStringList{"big.bin"});
    EXPECT_EQ(boxEntries(box), QStringList{"big.bin"});
    EXPECT_TRUE(testenv::logLines().isEmpty()) << testenv::logLines().join('\n').toStdString();
}

TEST_F(BoxCopy, ACopyThatFailsOrIsStoppedLeavesNothingInTheBoxAndSaysWhy)
{
    struct Case {
        const char* what;
        // Runs half way through the copy; an errno fails it there.
        std::function<int(std::unique_ptr<BoxManager>&, const QString& source)> halfWay;
        const char* said; // in the log line
    };
    const Case cases[] = {
        {"the disk fills up", [](auto&, const QString&) { return ENOSPC; }, "No space left on device"},
        {"the panel quits",
            [](std::unique_ptr<BoxManager>& manager, const QString&) {
                manager.reset();
                return 0;
            },
            "Stopped before the copy was whole"},
    };
    for (const Case& c : cases) {
        SetUp();
        testenv::clearLog();
        auto manager = start();
        auto& files = testenv::fileOperations();
        files.setPieceBytes(kPiece);
        const QString source = write(outside + QStringLiteral("/report.pdf"), pieces(4));
        files.onPiece = [&](qint64 bytes) { return bytes == 2 * kPiece ? c.halfWay(manager, source) : 0; };
        if (manager)
            manager->addFiles({QUrl::fromLocalFile(source)});
        clock().runPending();
        files.onPiece = {};
        EXPECT_TRUE(boxEntries(box).isEmpty()) << c.what << ": no file, hidden or not: " << boxEntries(box).join(", ").toStdString();
        const QStringList errors = testenv::logLines().filter(QStringLiteral("Error copying file to box: "));
        ASSERT_EQ(errors.size(), 1) << c.what;
        EXPECT_TRUE(errors[0].contains(QLatin1String(c.said))) << c.what << ": " << errors[0].toStdString();
        EXPECT_EQ(read(source), pieces(4)) << c.what << ": the original stays";
        if (manager) {
            EXPECT_TRUE(manager->droppedFiles().isEmpty()) << c.what;
        }
    }

    // A file gone before its turn: its line, and the drop's other file still lands.
    testenv::clearLog();
    auto manager = start();
    clock().holdBackground = true;
    const QString gone = write(outside + QStringLiteral("/gone.txt"));
    const QString kept = write(outside + QStringLiteral("/kept.txt"), "kept");
    manager->addFiles({QUrl::fromLocalFile(gone), QUrl::fromLocalFile(kept)});
    QFile::remove(gone);
    clock().runBackground();
    clock().runPending();
    EXPECT_EQ(names(*manager), QStringList{"kept.txt"});
    const QStringList errors = testenv::logLines().filter(QStringLiteral("Error copying file to box: "));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains(QStringLiteral("No such file or directory"))) << errors[0].toStdString();
}

TEST_F(BoxCopy, ANameTakenWhileTheCopyRanIsNeverReplaced)
{
    auto manager = start();
    auto& files = testenv::fileOperations();
    files.setPieceBytes(kPiece);
    const QString source = write(outside + QStringLiteral("/report.pdf"), pieces(3));
    // Another program files its own report.pdf while ours is copied.
    files.onPiece = [&](qint64 bytes) {
        if (bytes == kPiece)
            write(box + QStringLiteral("/report.pdf"), "theirs");
        return 0;
    };
    manager->addFiles({QUrl::fromLocalFile(source)});
    clock().runPending();
    EXPECT_EQ(read(box + QStringLiteral("/report.pdf")), QByteArray("theirs"));
    EXPECT_EQ(read(box + QStringLiteral("/report_") + seconds() + QStringLiteral(".pdf")), pieces(3));
    EXPECT_EQ(boxEntries(box).size(), 2);
}

TEST_F(BoxCopy, DropsAreCopiedSideBySideAndAShareNameGoesToTheEarlierDrop)
{
    auto manager = start();
    clock().holdBackground = true;
    for (const QByteArray& content : {QByteArray("first"), QByteArray("second")}) {
        const QString folder = testenv::makeTempDir(QStringLiteral("drop"));
        manager->addFiles({QUrl::fromLocalFile(write(folder + QStringLiteral("/same.txt"), content))});
    }
    clock().runPending();
    EXPECT_EQ(clock().heldBackgroundCount(), 2) << "the second drop waits for no other";
    // The later drop lands first: the name of both is the earlier one's all the same.
    clock().runHeldTask(1);
    clock().runPending();
    EXPECT_EQ(read(box + QStringLiteral("/same_") + seconds() + QStringLiteral(".txt")), QByteArray("second"));
    EXPECT_TRUE(manager->isCopying());
    clock().runBackground();
    clock().runPending();
    EXPECT_EQ(read(box + QStringLiteral("/same.txt")), QByteArray("first"));
    EXPECT_EQ(names(*manager).size(), 2);
    EXPECT_FALSE(manager->isCopying());
}

TEST_F(BoxCopy, ABoxFolderRemovedByAnotherProgramComesBackForTheNextDropNoteAndImage)
{
    struct Case {
        const char* what;
        QStringList command; // run as another process, the box folder appended
    };
    const Case cases[] = {
        {"deleted", {QStringLiteral("rm"), QStringLiteral("-r")}},
        {"moved away", {QStringLiteral("mv"), QStringLiteral("-T")}},
    };
    for (const Case& c : cases) {
        SetUp();
        testenv::clearLog();
        auto manager = start();
        clock().advance(0.5);
        write(box + QStringLiteral("/old.txt"), "old");
        QStringList arguments = c.command.mid(1);
        arguments << box;
        if (c.command.first() == QLatin1String("mv"))
            arguments << outside + QStringLiteral("/tidied");
        ASSERT_EQ(QProcess::execute(c.command.first(), arguments), 0) << c.what;
        ASSERT_FALSE(QFileInfo::exists(box)) << c.what;

        const QString source = write(outside + QStringLiteral("/dropped.txt"), "dropped");
        manager->addFiles({QUrl::fromLocalFile(source)});
        clock().runPending();
        EXPECT_EQ(read(box + QStringLiteral("/dropped.txt")), QByteArray("dropped")) << c.what;
        EXPECT_EQ(names(*manager), QStringList{"dropped.txt"}) << c.what;

        const QString noteName = QStringLiteral("copied text ") + seconds() + QStringLiteral(".txt");
        platform::posix::removeTree(QFile::encodeName(box));
        manager->addText(QStringLiteral("copied text"));
        clock().runPending();
        EXPECT_EQ(read(box + QLatin1Char('/') + noteName), QByteArray("copied text")) << c.what;

        platform::posix::removeTree(QFile::encodeName(box));
        QImage image(2, 2, QImage::Format_RGB32);
        image.fill(Qt::red);
        testenv::pasteboard().copyImage(image);
        clock().advance(0.5);
        clock().runPending();
        EXPECT_EQ(QImage(box + QStringLiteral("/Copied Image ") + seconds() + QStringLiteral(".png")).size(), QSize(2, 2))
            << c.what;
        EXPECT_TRUE(testenv::logLines().filter(QStringLiteral("Error")).isEmpty())
            << c.what << ": " << testenv::logLines().join('\n').toStdString();

        // The Desktop itself, dropped while the box is gone, would hold the box made for it.
        platform::posix::removeTree(QFile::encodeName(box));
        manager->addFiles({QUrl::fromLocalFile(desktop)});
        clock().runPending();
        EXPECT_EQ(testenv::logLines().filter(QStringLiteral("The folder holds the box itself")).size(), 1) << c.what;
        EXPECT_TRUE(boxEntries(box).isEmpty()) << c.what;
    }
}

namespace {

using testenv::putRaw;
using testenv::rawContent;

// The URL a file manager offers for a path's bytes: every byte that is not
// plain ASCII escaped, so a name in Latin-1 arrives as caf%E9.txt.
QUrl offered(const QByteArray& path)
{
    return QUrl(QString::fromLatin1("file://" + path.toPercentEncoding("/")), QUrl::StrictMode);
}

} // namespace

TEST_F(BoxCopy, ANameThatIsNotUtf8IsFiledUnderItsOwnBytesShownAsWellAsTextCanAndTrashedLikeAnyOther)
{
    auto manager = start();
    const QByteArray from = QFile::encodeName(outside);
    const QByteArray into = QFile::encodeName(box);
    const QByteArray s = seconds().toLatin1();
    putRaw(from + "/caf\xe9.txt", "menu");
    ASSERT_EQ(::mkdir((from + "/r\xe9sum\xe9s").constData(), 0755), 0);
    putRaw(from + "/r\xe9sum\xe9s/lettre \xe0 Marie.txt", "lettre");
    struct Case {
        const char* what;
        QByteArray dropped;
        QByteArray filed; // in the box
        QByteArray inside; // a file within a dropped folder, or nothing
        QByteArray content;
    };
    const Case cases[] = {
        {"a file named in Latin-1", from + "/caf\xe9.txt", into + "/caf\xe9.txt", {}, "menu"},
        {"the same name again: stamped, its bytes kept", from + "/caf\xe9.txt", into + "/caf\xe9_" + s + ".txt", {},
            "menu"},
        {"a folder named in Latin-1", from + "/r\xe9sum\xe9s", into + "/r\xe9sum\xe9s", "/lettre \xe0 Marie.txt",
            "lettre"},
    };
    for (const Case& c : cases) {
        testenv::clearLog();
        const QUrl url = offered(c.dropped);
        ASSERT_TRUE(url.isValid()) << c.what;
        manager->addFiles({url});
        clock().runPending();
        EXPECT_EQ(rawContent(c.filed + c.inside), c.content) << c.what;
        EXPECT_TRUE(testenv::logLines().isEmpty()) << c.what << ": " << testenv::logLines().join('\n').toStdString();
        // The row's URL leads back to the very same bytes: opening or dragging it finds the file.
        bool listed = false;
        for (const BoxItem& item : manager->droppedFiles())
            listed = listed || platform::localPath(item.asFile()->url) == c.filed;
        EXPECT_TRUE(listed) << c.what;
    }
    QStringList shown = names(*manager);
    shown.sort();
    EXPECT_EQ(shown, QStringList({QStringLiteral("caf\uFFFD.txt"), QStringLiteral("caf\uFFFD_") + seconds() + ".txt",
                         QStringLiteral("r\uFFFDsum\uFFFDs")}))
        << "each byte that is no character shows as a replacement";

    manager->clearFiles();
    clock().runPending();
    EXPECT_TRUE(boxEntries(box).isEmpty());
    EXPECT_EQ(rawContent(QFile::encodeName(trashDir()) + "/files/caf\xe9.txt"), QByteArray("menu"));
    EXPECT_TRUE(testenv::logLines().filter(QStringLiteral("Error")).isEmpty()) << testenv::logLines().join('\n').toStdString();
    // The toolkit's own clean-up cannot name these.
    platform::posix::removeTree(QFile::encodeName(trashDir()));
}

// A file on a share whose network went: its read never returns. Every later
// drop is filed meanwhile; after a minute without progress its copy is given
// up with one line and leaves nothing in the box, and the thread that waits
// on the share holds up nothing, the store's end included.
TEST_F(BoxCopy, ASourceThatNeverAnswersHoldsUpNoOtherDropAndIsGivenUpLeavingNothing)
{
    struct Case {
        const char* what;
        bool folder; // the share's top folder is dropped, not its file
    };
    const Case cases[] = {{"a file", false}, {"a folder", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testenv::installFakes();
        SetUp();
        // The main thread must never wait on it: a request of its fails at once.
        StalledShare share({{{"stalled.bin", 8 << 20}, {"also-stalled.bin", 8 << 20}}, 0, {::getpid()}});
        if (share.path().isEmpty())
            GTEST_SKIP() << "no share can be mounted here: " << share.unavailable().toStdString();
        clock().realThreads = true;
        auto manager = start();
        // The folder holds the other file too; it stops at the first.
        manager->addFiles({platform::fileUrl(c.folder ? share.path() : share.pathOf("stalled.bin"))});
        ASSERT_TRUE(share.says("request READ stalled.bin")) << share.printed().toStdString();
        ASSERT_TRUE(share.says(" held")) << "the copy waits on the share now";

        manager->addFiles({QUrl::fromLocalFile(write(outside + QStringLiteral("/report.txt"), "Quarterly report\n"))});
        EXPECT_TRUE(QTest::qWaitFor([&] {
            clock().runPending();
            return names(*manager).contains(QStringLiteral("report.txt"));
        }, 30000)) << "the later drop is filed while the first still waits";
        EXPECT_EQ(read(box + QStringLiteral("/report.txt")), QByteArray("Quarterly report\n"));
        EXPECT_TRUE(manager->isCopying());

        clock().advance(CopyJob::stallSeconds);
        EXPECT_TRUE(testenv::logLines().filter(QStringLiteral("given up")).isEmpty()) << "a minute is given to it";
        clock().advance(CopyJob::watchSeconds);
        const QStringList givenUp = testenv::logLines().filter(QStringLiteral("Error copying file to box: "));
        ASSERT_EQ(givenUp.size(), 1) << testenv::logLines().join('\n').toStdString();
        EXPECT_TRUE(givenUp[0].contains(QStringLiteral("Nothing came from the source for 60 seconds; the copy was given up")))
            << givenUp[0].toStdString();
        EXPECT_FALSE(manager->isCopying());
        // What the copy had made goes on a thread of its own.
        EXPECT_TRUE(QTest::qWaitFor([&] { return boxEntries(box) == QStringList{"report.txt"}; }, 30000))
            << boxEntries(box).join(", ").toStdString();

        // A second drop from the share waits too; the store goes without waiting for it.
        manager->addFiles({platform::fileUrl(share.pathOf("also-stalled.bin"))});
        ASSERT_TRUE(share.says("request READ also-stalled.bin")) << share.printed().toStdString();
        manager.reset();

        // The share comes back as an error: the threads that waited end, and place nothing.
        share.end();
        clock().joinThreads();
        clock().runPending();
        EXPECT_EQ(boxEntries(box), QStringList{"report.txt"});
        EXPECT_FALSE(share.printed().contains("forbidden")) << share.printed().toStdString();
    }
}

// The panel was killed half way through a folder's copy: its hidden folder,
// read-only parts and all, goes at the next start, on a thread of its own;
// the user's own files, hidden or not, stay.
TEST_F(BoxCopy, ACopyCutShortByAKillIsSweptAtTheNextStartOffTheMainThread)
{
    const QString left = box + QStringLiteral("/.zorim-copy-Ab12Cd");
    QDir().mkpath(left + QStringLiteral("/photos/2019"));
    write(left + QStringLiteral("/photos/2019/a.raw"), "half");
    ::chmod(QFile::encodeName(left + QStringLiteral("/photos/2019")).constData(), 0555);
    ::chmod(QFile::encodeName(left + QStringLiteral("/photos")).constData(), 0555);
    write(box + QStringLiteral("/report.txt"), "kept");
    write(box + QStringLiteral("/.env"), "kept");

    clock().holdBackground = true;
    BoxManager manager;
    clock().runPending();
    EXPECT_TRUE(QFileInfo::exists(left)) << "the main thread left it to a worker";
    clock().runBackground();
    clock().runPending();
    EXPECT_EQ(boxEntries(box), QStringList({".env", "report.txt"}));
}
