/*
 * Exercises platform::PosixFileOperations on a fresh temporary folder per test, going through raw
 * POSIX calls where Qt would hide names or file types. Copies must never replace a target, must
 * leave nothing behind on failure, and must keep links, modes, times and names that are not valid
 * text, while pipes and sockets are left out with a log line. writeNew, listing and private
 * folders get the same kind of checks. Sweeps are run from inside a copy under way, through the
 * pieceCopied hook, to show which hidden ".zorim-copy-" and ".zorim-write-" leftovers go and which
 * stay. The last test runs a copy as another user in a helper process.
 */
#include "HelperRoles.h"
#include "TestPlatform.h"

#include "platform/PosixFileOperations.h"
#include "platform/PosixPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cerrno>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>

#include <fcntl.h>
#include <grp.h>
#include <linux/magic.h>
#include <sys/statfs.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The bytes the file system uses for the name, as POSIX calls need them.
QByteArray bytes(const QString& path)
{
    return QFile::encodeName(path);
}

void put(const QString& path, const QByteArray& content)
{
    // An ASSERT failure here only ends this helper, not the calling test, though the test is still
    // marked failed.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

QByteArray contentOf(const QString& path)
{
    QFile file(path);
    // An unreadable file gives a marker text, so a comparison with empty or expected content fails
    // visibly.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

class PosixFiles : public testing::Test {
protected:
    // Each test gets its own new folder, so no test sees another's files.
    void SetUp() override { dir = testenv::makeTempDir(QStringLiteral("files")); }
    platform::PosixFileOperations files;
    QString dir;
};

} // namespace

TEST_F(PosixFiles, CopyNeverReplacesAnythingAndLeavesNothingWhenItFails)
{
    put(dir + "/source.txt", "new");
    put(dir + "/taken.txt", "precious");
    // The target already exists: EEXIST, and its content stays "precious".
    const platform::FileResult taken = files.copy(dir + "/source.txt", dir + "/taken.txt");
    ASSERT_TRUE(taken.has_value());
    EXPECT_EQ(taken->code, EEXIST);
    EXPECT_EQ(contentOf(dir + "/taken.txt"), QByteArray("precious"));

    // A pipe on its own: refused without blocking.
    ASSERT_EQ(::mkfifo(bytes(dir + "/pipe").constData(), 0600), 0);
    // Copying a named pipe must fail at once instead of blocking on an open that waits for a
    // writer.
    const platform::FileResult pipe = files.copy(dir + "/pipe", dir + "/copy");
    ASSERT_TRUE(pipe.has_value());
    EXPECT_TRUE(pipe->description.contains("a pipe"));
    EXPECT_FALSE(files.exists(dir + "/copy"));

    // A folder that cannot be read whole leaves no half-made copy.
    QDir().mkpath(dir + "/folder/locked");
    put(dir + "/folder/a.txt", "a");
    put(dir + "/folder/locked/b.txt", "b");
    ASSERT_EQ(::chmod(bytes(dir + "/folder/locked/b.txt").constData(), 0), 0);
    // Mode 0 does not stop root, so this part only runs when the file really cannot be read.
    if (::access(bytes(dir + "/folder/locked/b.txt").constData(), R_OK) != 0) {
        EXPECT_TRUE(files.copy(dir + "/folder", dir + "/copy").has_value());
        EXPECT_FALSE(files.exists(dir + "/copy"));
    }

    // A missing source reports ENOENT. The earlier failed copies must also have left no "copy"
    // behind.
    const platform::FileResult missing = files.copy(dir + "/nothing", dir + "/copy");
    ASSERT_TRUE(missing.has_value());
    EXPECT_EQ(missing->code, ENOENT);
}

TEST_F(PosixFiles, CopyTakesFoldersWholeWithLinksModesTimesAndOddNames)
{
    const QString source = dir + "/src";
    QDir().mkpath(source + "/deep/er");
    put(source + "/deep/er/.hidden", "h");
    // 3 << 20 is 3 MiB, large enough that the copy writes it in more than one piece.
    put(source + "/big.bin", QByteArray(3 << 20, 'z'));
    // The name holds byte 0xff and a newline, so it can only be made and checked through raw
    // bytes, not QString.
    const QByteArray odd = bytes(source) + "/odd\xff\nname";
    const int fd = ::open(odd.constData(), O_CREAT | O_WRONLY, 0640);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "odd", 3), 3);
    ::close(fd);
    // A relative link and a dangling link must both be copied as links with the same target text,
    // not followed.
    ASSERT_EQ(::symlink("deep/er/.hidden", bytes(source + "/link").constData()), 0);
    ASSERT_EQ(::symlink("/does/not/exist", bytes(source + "/dangling").constData()), 0);
    ::chmod(bytes(source + "/big.bin").constData(), 0751);
    const struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    ::utimensat(AT_FDCWD, bytes(source + "/big.bin").constData(), old, 0);
    ::utimensat(AT_FDCWD, bytes(source + "/link").constData(), old, AT_SYMLINK_NOFOLLOW);
    // A pipe and a socket have no content to keep; they must not cost the rest.
    ASSERT_EQ(::mkfifo(bytes(source + "/deep/pipe").constData(), 0600), 0);
    // Binding the socket makes a socket file in the source.
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray socketPath = bytes(source + "/socket");
    // The path must leave room for the closing null. address was zeroed, so copying only the
    // path's bytes still ends it with one.
    ASSERT_LT(socketPath.size(), qsizetype(sizeof address.sun_path));
    std::memcpy(address.sun_path, socketPath.constData(), static_cast<size_t>(socketPath.size()));
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::utimensat(AT_FDCWD, bytes(source).constData(), old, 0);

    ASSERT_FALSE(files.copy(source, dir + "/dst").has_value());
    ::close(sock);
    EXPECT_FALSE(files.exists(dir + "/dst/deep/pipe"));
    EXPECT_FALSE(files.exists(dir + "/dst/socket"));
    // Exactly two log lines: one for each entry left out, and none for the links or the odd name.
    const QStringList skipped = testenv::logLines();
    ASSERT_EQ(skipped.size(), 2) << skipped.join('\n').toStdString();
    EXPECT_TRUE(skipped.contains("FileOperations: Left out " + source + "/deep/pipe (a pipe)"));
    EXPECT_TRUE(skipped.contains("FileOperations: Left out " + source + "/socket (a socket)"));
    const QString copy = dir + "/dst";
    EXPECT_EQ(contentOf(copy + "/deep/er/.hidden"), QByteArray("h"));
    EXPECT_EQ(contentOf(copy + "/big.bin").size(), 3 << 20);
    struct stat st {};
    ASSERT_EQ(::lstat((bytes(copy) + "/odd\xff\nname").constData(), &st), 0);
    EXPECT_EQ(st.st_size, 3);
    // readlink adds no closing null; the zeroed buffer and the size minus one keep the result a
    // string.
    char target[64] = {};
    ASSERT_GT(::readlink(bytes(copy + "/link").constData(), target, sizeof target - 1), 0);
    EXPECT_STREQ(target, "deep/er/.hidden");
    EXPECT_TRUE(QFileInfo(copy + "/dangling").isSymLink());
    ASSERT_EQ(::lstat(bytes(copy + "/big.bin").constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0751u);
    EXPECT_EQ(st.st_mtim.tv_sec, 1000000000);
    ASSERT_EQ(::lstat(bytes(copy + "/link").constData(), &st), 0);
    EXPECT_EQ(st.st_mtim.tv_sec, 1000000000);
    // The copied folder keeps its own time, which means it was set after all its entries were
    // written.
    ASSERT_EQ(::lstat(bytes(copy).constData(), &st), 0);
    EXPECT_EQ(st.st_mtim.tv_sec, 1000000000);
    ::unlink(odd.constData());
    ::unlink((bytes(copy) + "/odd\xff\nname").constData());
}

TEST_F(PosixFiles, WriteNewIsWholeOrNothingAndNeverReplaces)
{
    // No value in the result means success; on failure it holds an errno code and a description.
    ASSERT_FALSE(files.writeNew(dir + "/a.txt", "first").has_value());
    EXPECT_EQ(contentOf(dir + "/a.txt"), QByteArray("first"));
    const platform::FileResult again = files.writeNew(dir + "/a.txt", "second");
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(again->code, EEXIST);
    EXPECT_EQ(contentOf(dir + "/a.txt"), QByteArray("first"));
    EXPECT_EQ(QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"a.txt"})
        << "no temporary file is left behind";

    const platform::FileResult noFolder = files.writeNew(dir + "/missing/a.txt", "x");
    ASSERT_TRUE(noFolder.has_value());
    EXPECT_EQ(noFolder->code, ENOENT);
    // 256 characters pass the usual 255-byte limit on one name, giving ENAMETOOLONG rather than a
    // truncated file.
    const platform::FileResult longName = files.writeNew(dir + "/" + QString(256, 'n'), "x");
    ASSERT_TRUE(longName.has_value());
    EXPECT_EQ(longName->code, ENAMETOOLONG);
}

TEST_F(PosixFiles, ListingSkipsOnlyTemporaryCopiesAndReadsTheEntriesOwnDates)
{
    put(dir + "/visible.txt", "v");
    put(dir + "/.env", "h");
    // ".zorim-copy-" and ".zorim-write-" followed by six characters are hidden from the listing.
    // ".zorim-copy-mine" does not match that shape, so it is listed with the other dot files.
    put(dir + "/.zorim-copy-Ab12Cd", "a copy under way");
    put(dir + "/.zorim-write-Ab12Cd", "a note under way");
    put(dir + "/.zorim-copy-mine", "the user's");
    QDir().mkpath(dir + "/sub/inner");
    ASSERT_EQ(::symlink("/nowhere", bytes(dir + "/dangling").constData()), 0);
    const struct timespec old[2] = {{1500000000, 250000000}, {1500000000, 250000000}};
    ::utimensat(AT_FDCWD, bytes(dir + "/dangling").constData(), old, AT_SYMLINK_NOFOLLOW);

    const platform::FileListing listing = files.list(dir);
    ASSERT_FALSE(listing.error.has_value());
    QStringList names;
    for (const platform::FileEntry& entry : listing.entries) {
        names << entry.name;
        EXPECT_EQ(entry.path, dir + "/" + entry.name);
        EXPECT_TRUE(entry.exactName);
        EXPECT_TRUE(entry.modified.has_value());
        if (entry.name == "dangling") {
            // A dangling link's date is its own: 1500000000 s plus 250000000 ns is 1500000000250
            // ms.
            EXPECT_EQ(entry.modified->toMSecsSinceEpoch(), 1500000000250);
        }
    }
    names.sort();
    EXPECT_EQ(names, QStringList({".env", ".zorim-copy-mine", "dangling", "sub", "visible.txt"}));

    // Both a missing path and a plain file must give an error and no entries.
    for (const QString& bad : {dir + "/missing", dir + "/visible.txt"}) {
        const platform::FileListing failed = files.list(bad);
        EXPECT_TRUE(failed.error.has_value());
        EXPECT_TRUE(failed.entries.isEmpty());
    }
}

TEST_F(PosixFiles, PrivateFoldersAreOursAlone)
{
    const QString mine = dir + "/private";
    ASSERT_FALSE(files.makePrivateFolder(mine).has_value());
    // The new folder may not be readable by group or others.
    EXPECT_EQ(QFileInfo(mine).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
    ::chmod(bytes(mine).constData(), 0777);
    // Calling again on a folder loosened to 0777 succeeds and sets it back to 0700.
    ASSERT_FALSE(files.makePrivateFolder(mine).has_value());
    struct stat st {};
    ::lstat(bytes(mine).constData(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0700u) << "a loosened folder is tightened again";

    ASSERT_EQ(::symlink(bytes(mine).constData(), bytes(dir + "/link").constData()), 0);
    // A link to a private folder is refused, and so is a plain file.
    EXPECT_TRUE(files.makePrivateFolder(dir + "/link").has_value()) << "a link could lead anywhere";
    put(dir + "/file", "x");
    EXPECT_TRUE(files.makePrivateFolder(dir + "/file").has_value());
}

namespace {

// The names a sweep knows as its own leftovers, and some that only look alike.
bool present(const QString& path)
{
    // lstat, so a link counts as present even when it is dangling.
    struct stat st {};
    return ::lstat(bytes(path).constData(), &st) == 0;
}

// File operations that run the hook after each piece a copy writes: what
// comes while the copy is under way.
struct PieceWatching : platform::PosixFileOperations {
    // Run after each piece the copy writes, while the copy is still under way.
    std::function<void()> onPiece;
    // Called by the copy after each written piece; running the hook here puts a sweep in the
    // middle of the copy.
    int pieceCopied(qint64) override
    {
        onPiece();
        return 0;
    }
};

// A folder of one file, for a copy that runs a while.
QString folderToCopy()
{
    // One 64 KiB file, 1 << 16 bytes.
    const QString source = testenv::makeTempDir(QStringLiteral("source"));
    put(source + "/a.bin", QByteArray(1 << 16, 'a'));
    return source;
}

QStringList hiddenCopiesIn(const QString& dir)
{
    // Only ".zorim-copy-" followed by exactly six word characters counts, so names such as
    // ".zorim-copy-mine" or ".zorim-copy-Ab12Cd.txt" are not taken for copies.
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).filter(QRegularExpression("^\\.zorim-copy-\\w{6}$"));
}

// A copy of a read-only folder whose files stay: a leftover a plain removal cannot empty.
void makeReadOnlyLeftover(const QString& path)
{
    // Folders at mode 0555 keep their entries until their mode is loosened, so removing the
    // leftover takes more than deleting entries in turn.
    QDir().mkpath(path + "/docs/inner");
    put(path + "/docs/inner/a.txt", "a");
    ::chmod(bytes(path + "/docs/inner").constData(), 0555);
    ::chmod(bytes(path + "/docs").constData(), 0555);
}

} // namespace

TEST_F(PosixFiles, ASweepTakesLeftoverCopiesReadOnlyOnesTooAndLeavesCopiesUnderWayAndTheUsersFiles)
{
    makeReadOnlyLeftover(dir + "/.zorim-copy-Ab12Cd");
    put(dir + "/.zorim-write-Xy34Zw", "half a note");
    // User files that only look like leftovers: wrong length, an extension, no dash-and-suffix, or
    // unrelated names. All must survive every sweep.
    const QStringList kept{".zorim-copy-mine", ".zorim-copy-Ab12Cd.txt", ".zorim-copying", ".env", "report.txt"};
    for (const QString& name : kept)
        put(dir + '/' + name, "the user's");

    // A copy under way when the sweep comes: what it makes stays; once it is stopped (given up), it goes.
    const QString source = folderToCopy();
    struct Case {
        const char* what;
        bool stopped;
        bool stays;
    };
    // The first sweep already takes the old leftover Ab12Cd, so "during" counts only the staging
    // copy under way. Under way it stays (1); stopped it goes (0).
    for (const Case& c : {Case{"under way", false, true}, Case{"given up", true, false}}) {
        auto watch = std::make_shared<platform::CopyWatch>();
        PieceWatching watching;
        QStringList during;
        watching.onPiece = [&] {
            watch->stop = c.stopped;
            files.sweepLeftovers(dir);
            during = hiddenCopiesIn(dir);
            // stop is set back at once so the copy itself goes on after the sweep.
            watch->stop = false;
        };
        const platform::Staging staged = watching.stageCopy(bytes(source), dir, watch);
        EXPECT_EQ(during.size(), c.stays ? 1 : 0) << c.what << ": " << during.join(", ").toStdString();
    }
    // Both kinds of leftover are gone, the read-only copy included.
    EXPECT_FALSE(present(dir + "/.zorim-copy-Ab12Cd"));
    EXPECT_FALSE(present(dir + "/.zorim-write-Xy34Zw"));
    for (const QString& name : kept)
        EXPECT_EQ(contentOf(dir + '/' + name), QByteArray("the user's")) << name.toStdString();
}

// An earlier process of the panel is still ending (a thread of it held by a
// share) while a sweep comes: the hidden copy this process did not make may
// be that process's, and stays, with a line; this process's own copy, given
// up, goes all the same. Once no other process lives, the other copy goes too.
TEST_F(PosixFiles, WhileAnotherProcessStillEndsASweepLeavesItsCopiesAndTakesOurOwn)
{
    const QString theirs = dir + "/.zorim-copy-Ab12Cd";
    makeReadOnlyLeftover(theirs);
    put(dir + "/report.txt", "the user's");
    bool othersAlive = true;
    // The callable tells the sweep whether another process may still be ending. While it answers
    // true, hidden copies this process did not make are left alone.
    platform::PosixFileOperations sweeping([&] { return othersAlive; });

    auto watch = std::make_shared<platform::CopyWatch>();
    PieceWatching watching;
    QStringList during;
    watching.onPiece = [&] {
        watch->stop = true;
        sweeping.sweepLeftovers(dir);
        during = hiddenCopiesIn(dir);
    };
    const platform::Staging staged = watching.stageCopy(bytes(folderToCopy()), dir, watch);
    // The sweep tells its own stopped copy from the other process's, even though both match the
    // hidden-copy pattern.
    EXPECT_EQ(during, QStringList{".zorim-copy-Ab12Cd"}) << "ours, given up, went; theirs stayed";
    EXPECT_TRUE(testenv::logged(QStringLiteral("FileOperations: Left %1 alone: an earlier process that is still ending may be using it").arg(theirs)));

    othersAlive = false;
    // With the predicate now false, the same leftover goes, and the user's file still stays.
    sweeping.sweepLeftovers(dir);
    EXPECT_FALSE(present(theirs)) << "left over once no other process lives";
    EXPECT_EQ(contentOf(dir + "/report.txt"), QByteArray("the user's"));
}

namespace {

// Copies the folder into the target as another user would (nobody, when the
// tests run as root, who may read and write anything): prints the copy's error.
testenv::HelperRole copyAsAUser("copy-as-a-user", [](const QStringList& arguments) {
    // Supplementary groups and the group are dropped before the user, since after setuid the
    // process could no longer change its groups. Any failure returns 3.
    if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
        return 3;
    platform::PosixFileOperations files;
    // No watch is given, so nothing can stop this copy.
    const platform::Staging staged = files.stageCopy(bytes(arguments.value(0)), arguments.value(1), nullptr);
    // The parent reads this line from the helper's standard output.
    std::printf("%s\n", staged.error ? qPrintable(staged.error->description) : "copied");
    return 0;
});

} // namespace

// A folder refused part way, by a file inside that cannot be read, after a
// read-only folder of it was copied whole: the copy of the read-only folder
// goes too.
TEST_F(PosixFiles, AFolderRefusedPartWayLeavesNoReadOnlyCopyBehind)
{
    // On a memory file system a folder lists its newest entry first, so the
    // read-only folder, made last, is copied before the unreadable file.
    const QByteArray shm = "/dev/shm";
    struct statfs fs {};
    // TMPFS_MAGIC confirms /dev/shm is a memory file system; anything else gives no known listing
    // order, so the test is skipped.
    if (::statfs(shm.constData(), &fs) != 0 || fs.f_type != TMPFS_MAGIC)
        GTEST_SKIP() << "no memory file system at /dev/shm to list entries in a known order";
    // mkdtemp replaces the X's in place, which is why root is a writable QByteArray.
    QByteArray root = shm + "/zorim-refused-XXXXXX";
    ASSERT_TRUE(::mkdtemp(root.data()));
    const QString top = QFile::decodeName(root);
    const QString project = top + "/Project";
    const QString target = top + "/box";
    QDir().mkpath(project);
    QDir().mkpath(target);
    put(project + "/secret.txt", "not for everyone");
    ::chmod(bytes(project + "/secret.txt").constData(), 0);
    QDir().mkpath(project + "/docs/inner");
    put(project + "/docs/inner/a.txt", "a");
    ::chmod(bytes(project + "/docs/inner").constData(), 0555);
    ::chmod(bytes(project + "/docs").constData(), 0555);
    ::chmod(root.constData(), 0755);
    // As root, the target is handed to the helper's user so its copy may write there.
    if (::geteuid() == 0)
        ::chown(bytes(target).constData(), 65534, 65534);

    // The copy runs in its own process because the helper gives up root, which the test process
    // must keep.
    std::unique_ptr<QProcess> copy = testenv::startHelperRole(QStringLiteral("copy-as-a-user"), {project, target});
    ASSERT_TRUE(copy->waitForFinished(60000));
    const QByteArray said = copy->readAllStandardOutput();
    EXPECT_TRUE(said.contains("Permission denied")) << said.toStdString();
    // Nothing may remain in the target: neither the staging copy nor the read-only docs folder
    // copied before the refusal.
    EXPECT_TRUE(QDir(target).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).isEmpty())
        << QDir(target).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).join(", ").toStdString();
    platform::posix::removeTree(root);
}
