/*
 * Does the program's file work on Linux through POSIX calls: existence checks, folder listings
 * with dates, recursive copies, copies staged out of sight and named later, new files that appear
 * only when whole, private folders and tree removal. A staged copy starts in stageCopy, which
 * lstat()s the source and makes a PosixStagedCopy. For a link it keeps the absolute target. For a
 * folder, copyEntry fills a hidden folder. For a file, copyContents fills an unnamed or hidden
 * file through fillFile. place() then gives the copy its name without replacing anything. The
 * process-wide Temporaries registry ties each hidden name to the copy's CopyWatch, so list() hides
 * such entries and sweepLeftovers() removes only those no copy still needs.
 */
#include "platform/PosixFileOperations.h"

#include "platform/Log.h"
#include "platform/PosixPaths.h"

#include <QFile>
#include <QUtf8StringView>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

using posix::child;
using posix::kindOf;
using posix::parentOf;
using posix::removeTree;
using posix::writeAll;

// Builds the error from an errno and a path as "reason (path)". The reason is the standard text
// for the code unless a wording is given. For ENOENT on /tmp/a this gives "No such file or
// directory (/tmp/a)".
FileError errorFor(int code, const QByteArray& path, const QString& what = {})
{
    const QString reason = what.isEmpty() ? QString::fromStdString(std::generic_category().message(code)) : what;
    return FileError{code, QStringLiteral("%1 (%2)").arg(reason, QFile::decodeName(path))};
}

// Owns at most one open descriptor, with -1 meaning none, and closes it when destroyed; it cannot
// be copied, so no descriptor is closed twice.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() { reset(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    // Closes any descriptor held before, so replacing one does not leak it.
    void adopt(int fd)
    {
        reset();
        fd_ = fd;
    }
    // Close errors matter for written files (a full disk can surface here).
    int close()
    {
        // Cleared before the call, so the destructor does not close the same number again, even
        // when close() fails.
        const int fd = fd_;
        fd_ = -1;
        return fd >= 0 ? ::close(fd) : 0;
    }

private:
    void reset()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    int fd_;
};

// statx() fills only the fields whose bit is set in stx_mask, so a file system without birth times
// gives no creation date rather than the epoch. For tv_sec 10 and tv_nsec 2'500'000 this gives
// 10002 ms; the part below a millisecond is dropped.
std::optional<QDateTime> dateOf(const struct statx& sx, unsigned mask, const struct statx_timestamp& ts)
{
    if (!(sx.stx_mask & mask))
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(qint64(ts.tv_sec) * 1000 + ts.tv_nsec / 1'000'000, Qt::UTC);
}

// What a copy listens to while it runs: a stop, and each piece written; and
// where it tells how far it got.
struct CopyControl {
    // Null for a plain copy(): then nothing can stop the copy and no progress is counted.
    CopyWatch* watch = nullptr;
    // Called with the running total of bytes after each piece; a nonzero errno it returns ends the
    // copy with that code.
    std::function<int(qint64 bytes)> piece;
    // The most bytes one copy_file_range() call asks for, 1 GiB by default; the read/write path
    // caps its buffer at 64 KiB.
    qint64 pieceBytes = qint64(1) << 30;

    // Checked before each entry and each piece, so a stop takes effect within one piece.
    int stopped() const { return watch && watch->stop.load() ? ECANCELED : 0; }
    // Counts once per entry started and once per piece written; the count is not a byte total.
    void movedOn() const
    {
        if (watch)
            ++watch->progress;
    }
};

// Returns 0 or an errno.
int copyContents(int in, int out, const CopyControl& control)
{
    // Starts with the kernel copy. The errnos listed below mean it cannot copy between these two
    // files, and from then on read() and write() do the work.
    bool kernelCopy = true;
    qint64 total = 0;
    std::vector<char> buffer;
    for (;;) {
        if (const int code = control.stopped())
            return code;
        ssize_t n = 0;
        if (kernelCopy) {
            // Null offsets move both descriptors' own offsets, so the read/write path resumes at
            // the byte where the kernel copy stopped.
            n = ::copy_file_range(in, nullptr, out, nullptr, static_cast<size_t>(control.pieceBytes), 0);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP && errno != EPERM)
                    return errno;
                kernelCopy = false;
                continue;
            }
        } else {
            // Allocated on first use, at min(pieceBytes, 65536) bytes, so a kernel copy that works
            // never allocates it.
            if (buffer.empty())
                buffer.resize(static_cast<size_t>(std::min<qint64>(control.pieceBytes, 1 << 16)));
            n = ::read(in, buffer.data(), buffer.size());
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                return errno;
            }
            // writeAll() takes care of short writes, so one read is written whole before the next
            // piece.
            if (n > 0 && !writeAll(out, buffer.data(), n))
                return errno;
        }
        // End of file on either path.
        if (n == 0)
            return 0;
        // Example: with 1 GiB pieces, a 2.5 GiB file calls piece with 1, 2 and then 2.5 GiB, and
        // the next call returns 0.
        total += n;
        control.movedOn();
        if (control.piece) {
            if (const int code = control.piece(total))
                return code;
        }
    }
}

// The link's own target, as bytes.
FileResult readLink(const QByteArray& source, const struct stat& st, QByteArray& link)
{
    // Sized to max(st_size, PATH_MAX) + 1, so the buffer is big enough even when the size lstat()
    // reported is smaller than the target.
    link = QByteArray(qMax<qsizetype>(st.st_size, PATH_MAX) + 1, '\0');
    const ssize_t length = ::readlink(source.constData(), link.data(), static_cast<size_t>(link.size()));
    if (length < 0)
        return errorFor(errno, source);
    // A result that fills the whole buffer may be cut off, so it is refused rather than kept
    // partial.
    if (length >= link.size())
        return errorFor(ENAMETOOLONG, source);
    link.truncate(length);
    return std::nullopt;
}

// A link's target as an absolute path, so a copy of the link elsewhere leads
// where the link does. A relative target is read from the folder that holds
// the link as the system reads it: the folder itself, links resolved, whose
// parent is then its own; what follows a first plain name stays as it is.
QByteArray absoluteTarget(const QByteArray& link, const QByteArray& target)
{
    if (target.startsWith('/'))
        return target;
    // If realpath() fails, the folder is kept as the link's path names it.
    QByteArray folder = parentOf(link);
    if (char* real = ::realpath(folder.constData(), nullptr)) {
        folder = real;
        std::free(real);
    }
    QByteArray rest = target;
    // Removes leading ".", "./", "/" and "..", "../" one at a time; each ".." moves the folder up.
    // Example: for link /a/b/l with target ../x/y and /a/b real, folder becomes /a and rest
    // becomes x/y, giving /a/x/y.
    for (;;) {
        if (rest == "." || rest == "..") {
            if (rest == "..")
                folder = parentOf(folder);
            rest.clear();
        } else if (rest.startsWith("./")) {
            rest = rest.mid(2);
        } else if (rest.startsWith("../")) {
            folder = parentOf(folder);
            rest = rest.mid(3);
        } else if (rest.startsWith('/')) {
            rest = rest.mid(1);
        } else {
            break;
        }
    }
    // A target such as ".." leaves nothing to append, so the folder itself is the answer.
    return rest.isEmpty() ? folder : child(folder, rest.constData());
}

// Opens the regular file that lstat() found at the path, or fails.
FileResult openSource(const QByteArray& source, const struct stat& st, Descriptor& in)
{
    // Non-blocking, so a file swapped for a pipe meanwhile cannot hang the copy.
    in.adopt(::open(source.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    // With O_NOFOLLOW, a path that became a link since lstat() fails here instead of opening the
    // link's target.
    if (in.get() < 0)
        return errorFor(errno, source);
    struct stat opened {};
    if (::fstat(in.get(), &opened) != 0)
        return errorFor(errno, source);
    // Same device and inode as lstat() saw, and still a regular file; otherwise the entry was
    // replaced between the two calls.
    if (!S_ISREG(opened.st_mode) || opened.st_ino != st.st_ino || opened.st_dev != st.st_dev)
        return errorFor(EAGAIN, source, QStringLiteral("The file changed while it was copied"));
    return std::nullopt;
}

// Fills the open target with the source's content, mode and times.
FileResult fillFile(int in, int out, const struct stat& st, const QByteArray& target, const CopyControl& control)
{
    // A stop gets its own wording; any other errno keeps the standard text.
    if (const int code = copyContents(in, out, control))
        return errorFor(code, target, code == ECANCELED ? QStringLiteral("Stopped before the copy was whole") : QString());
    ::fchmod(out, st.st_mode & 0777);
    // Set after the content, because writing the file changes its modification time.
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    ::futimens(out, times);
    return std::nullopt;
}

// Copies one entry and, for a folder, everything under it. The target must not exist. created
// turns true as soon as the target exists, so the caller can remove a partial copy.
FileResult copyEntry(const QByteArray& source, const QByteArray& target, bool& created, const CopyControl& control)
{
    if (const int code = control.stopped())
        return errorFor(code, target, QStringLiteral("Stopped before the copy was whole"));
    control.movedOn();
    // lstat(), so a link is copied as a link and not as what it points to.
    struct stat st {};
    if (::lstat(source.constData(), &st) != 0)
        return errorFor(errno, source);
    const struct timespec times[2] = {st.st_atim, st.st_mtim};

    // The target text is copied as it is, so a relative link stays relative here; stageCopy makes
    // it absolute instead.
    if (S_ISLNK(st.st_mode)) {
        QByteArray link;
        if (FileResult error = readLink(source, st, link))
            return error;
        if (::symlink(link.constData(), target.constData()) != 0)
            return errorFor(errno, target);
        created = true;
        ::utimensat(AT_FDCWD, target.constData(), times, AT_SYMLINK_NOFOLLOW);
        return std::nullopt;
    }

    if (S_ISDIR(st.st_mode)) {
        // Made private while it fills; its real mode and times are set after the contents, since
        // adding entries changes its modification time.
        if (::mkdir(target.constData(), 0700) != 0)
            return errorFor(errno, target);
        created = true;
        DIR* dir = ::opendir(source.constData());
        if (!dir)
            return errorFor(errno, source);
        FileResult failure;
        for (;;) {
            // Cleared so a null from readdir() can tell the end of the folder from a read error.
            errno = 0;
            dirent* entry = ::readdir(dir);
            if (!entry) {
                if (errno != 0)
                    failure = errorFor(errno, source);
                break;
            }
            if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
                continue;
            const QByteArray from = child(source, entry->d_name);
            struct stat inner {};
            // If this lstat() fails, the entry still goes to copyEntry, which reports the failure.
            if (::lstat(from.constData(), &inner) == 0 && !S_ISREG(inner.st_mode) && !S_ISDIR(inner.st_mode)
                && !S_ISLNK(inner.st_mode)) {
                // A pipe, socket or device has no content to keep; the rest of the folder does.
                log(QStringLiteral("FileOperations: Left out %1 (%2)").arg(QFile::decodeName(from), kindOf(inner.st_mode)));
                continue;
            }
            // Not passed upward: the parent's target already exists, so the caller's removal of
            // the whole target takes this child too.
            bool childCreated = false;
            // The first failure ends the walk, and the folder is then left unfinished.
            failure = copyEntry(from, child(target, entry->d_name), childCreated, control);
            if (failure)
                break;
        }
        ::closedir(dir);
        if (failure)
            return failure;
        ::chmod(target.constData(), st.st_mode & 0777);
        ::utimensat(AT_FDCWD, target.constData(), times, 0);
        return std::nullopt;
    }

    if (!S_ISREG(st.st_mode))
        return errorFor(EINVAL, source, QStringLiteral("Not a file, folder or link but %1").arg(kindOf(st.st_mode)));

    Descriptor in;
    if (FileResult error = openSource(source, st, in))
        return error;
    // O_EXCL and O_NOFOLLOW: an existing entry or a link at the target makes this fail, so nothing
    // is overwritten and no link is followed. The mode stays 0600 until fillFile sets the source's
    // mode.
    Descriptor out(::open(target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (out.get() < 0)
        return errorFor(errno, target);
    created = true;
    if (FileResult error = fillFile(in.get(), out.get(), st, target, control))
        return error;
    // Reported because write errors, such as a full disk, can first appear on close.
    if (out.close() != 0)
        return errorFor(errno, target);
    return std::nullopt;
}

// Reads the mask from the "Umask:" line in octal, because umask() can only read the mask by also
// setting it. Example: "Umask:\t0022" becomes "0022" after mid(6) and trimming, which is 022. 022
// is used when the line cannot be read.
mode_t currentUmask()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("Umask:")) {
                bool ok = false;
                const uint value = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok)
                    return static_cast<mode_t>(value);
            }
        }
    }
    return 022;
}

// Places a finished temporary file under its name without replacing anything.
int placeWithoutReplacing(const QByteArray& temporary, const QByteArray& target)
{
    // link() fails with EEXIST on an existing name, so nothing is replaced. The temporary file is
    // removed whether or not the link is made.
    if (::link(temporary.constData(), target.constData()) == 0) {
        ::unlink(temporary.constData());
        return 0;
    }
    if (errno == EEXIST) {
        ::unlink(temporary.constData());
        return EEXIST;
    }
    // File systems without hard links.
    if (::renameat2(AT_FDCWD, temporary.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    const int code = errno;
    // EINVAL or ENOSYS means renameat2() or its flag is not available. Then an existing target is
    // looked for first, and a plain rename() is used only when none is found.
    if (code == EINVAL || code == ENOSYS) {
        struct stat st {};
        if (::lstat(target.constData(), &st) == 0) {
            ::unlink(temporary.constData());
            return EEXIST;
        }
        if (::rename(temporary.constData(), target.constData()) == 0)
            return 0;
    }
    // The last call's errno; the temporary file is removed in every failing case.
    const int failure = errno;
    ::unlink(temporary.constData());
    return failure;
}

// Templates for mkostemp() and mkdtemp(), which replace the final six X's. isTemporaryName()
// recognises names made from them.
const char kStagingName[] = ".zorim-copy-XXXXXX";
const char kWritingName[] = ".zorim-write-XXXXXX";

// The temporary entries of this process's copies and writes, each with the
// watch of the copy it belongs to, so a sweep can tell those still in use
// from those left behind. Made and named under one lock, so a sweep never
// sees an entry of ours before it is known.
class Temporaries {
public:
    // Makes a folder (or, with a descriptor wanted, a file) under a fresh
    // name from the pattern in the folder; the path, or nothing with errno set.
    std::optional<QByteArray> make(const QByteArray& folder, const char* pattern, const std::shared_ptr<CopyWatch>& watch,
        int* fd = nullptr)
    {
        // The X's are replaced in place in this buffer, so it becomes the real path.
        QByteArray path = child(folder, pattern);
        // Held over both the creation and the insertion, so a sweep cannot see the new entry
        // before it is registered.
        std::lock_guard lock(mutex_);
        if (fd) {
            *fd = ::mkostemp(path.data(), O_CLOEXEC);
            if (*fd < 0)
                return std::nullopt;
        } else if (!::mkdtemp(path.data())) {
            return std::nullopt;
        }
        // A weak pointer, so the registry does not keep a finished copy's watch alive.
        entries_[path] = watch;
        return path;
    }
    void forget(const QByteArray& path)
    {
        std::lock_guard lock(mutex_);
        entries_.erase(path);
    }
    enum class Use { underWay, leftOver, notOurs };
    // A copy under way still needs it: one given up, or gone, does not. One
    // this process did not make may be another's, or left by a kill.
    Use useOf(const QByteArray& path) const
    {
        std::lock_guard lock(mutex_);
        const auto found = entries_.find(path);
        if (found == entries_.end())
            return Use::notOurs;
        const std::shared_ptr<CopyWatch> watch = found->second.lock();
        // A watch that has expired, or has been stopped, means the entry is left over and may be
        // removed.
        return watch && !watch->stop ? Use::underWay : Use::leftOver;
    }

private:
    // Mutable so that the const useOf() can lock it.
    mutable std::mutex mutex_;
    std::map<QByteArray, std::weak_ptr<CopyWatch>> entries_;
};

Temporaries& temporaries()
{
    // Never destroyed: a copy's thread may still end after the program's own end.
    static Temporaries* all = new Temporaries;
    return *all;
}

// The fallback used by writeNew when unnamed files or /proc are not available. The temporary file
// is made in the target's folder, so link() and rename() work within one file system.
FileResult writeThroughNamedTemporary(const QByteArray& target, const QByteArray& data)
{
    // In use for as long as the write runs.
    const auto writing = std::make_shared<CopyWatch>();
    int descriptor = -1;
    const std::optional<QByteArray> made = temporaries().make(parentOf(target), kWritingName, writing, &descriptor);
    if (!made)
        return errorFor(errno, target);
    const QByteArray temporary = *made;
    Descriptor fd(descriptor);
    // Removes the registry entry on every return. The reference stays valid because the temporary
    // path is declared before this struct and destroyed after it.
    struct Forget {
        const QByteArray& path;
        ~Forget() { temporaries().forget(path); }
    } forget{temporary};
    ::fchmod(fd.get(), 0666 & ~currentUmask());
    // Synced before it takes a name, so the name only ever shows complete content.
    if (!writeAll(fd.get(), data.constData(), data.size()) || ::fsync(fd.get()) != 0 || fd.close() != 0) {
        const int code = errno;
        ::unlink(temporary.constData());
        return errorFor(code, target);
    }
    // EEXIST here means the target existed, and nothing was written under its name.
    if (const int code = placeWithoutReplacing(temporary, target))
        return errorFor(code, target);
    return std::nullopt;
}

// A staged copy: a file without a name (or, where the file system has no
// such files, under a hidden one), a folder under a hidden name, or a link's
// target, which becomes a link only when placed, in one step.
class PosixStagedCopy : public StagedCopy {
public:
    // unnamedFile is an O_TMPFILE kept open in fd_. hiddenFile and hiddenFolder are registered
    // temporaries. link holds only the target text.
    enum class Kind { unnamedFile, hiddenFile, hiddenFolder, link };

    PosixStagedCopy(Kind kind, QByteArray staged, std::shared_ptr<CopyWatch> watch, int fd = -1)
        : kind_(kind), staged_(std::move(staged)), watch_(std::move(watch)), fd_(fd)
    {
    }
    // Used only by the link kind: the times are applied when the link is made in place().
    void setLinkTimes(const struct stat& st)
    {
        times_[0] = st.st_atim;
        times_[1] = st.st_mtim;
    }

    // An unnamed file needs no cleanup: with no name, it disappears when fd_ closes. A link kind
    // has nothing on disk before placing.
    ~PosixStagedCopy() override
    {
        if (kind_ == Kind::hiddenFile || kind_ == Kind::hiddenFolder) {
            if (!placed_)
                posix::removeTree(staged_);
            temporaries().forget(staged_);
        }
    }

    // Works only once; a failed attempt leaves the copy able to be placed again, for example under
    // another name after EEXIST.
    FileResult place(const QByteArray& target) override
    {
        if (placed_)
            return errorFor(EINVAL, target, QStringLiteral("The copy was placed already"));
        const int code = placeAt(target);
        if (code != 0)
            return errorFor(code, target);
        placed_ = true;
        fd_.close();
        return std::nullopt;
    }

private:
    // 0 or an errno; EEXIST leaves the copy as it was.
    int placeAt(const QByteArray& target)
    {
        switch (kind_) {
        // linkat() through /proc with AT_SYMLINK_FOLLOW gives the open O_TMPFILE a name; it fails
        // with EEXIST if the target exists.
        case Kind::unnamedFile: {
            char procPath[64];
            std::snprintf(procPath, sizeof procPath, "/proc/self/fd/%d", fd_.get());
            return ::linkat(AT_FDCWD, procPath, AT_FDCWD, target.constData(), AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
        }
        // Linking and then unlinking refuses an existing target, as placeWithoutReplacing() does.
        case Kind::hiddenFile:
            if (::link(staged_.constData(), target.constData()) == 0) {
                ::unlink(staged_.constData());
                return 0;
            }
            if (errno == EEXIST)
                return EEXIST;
            // File systems without hard links.
            return posix::renameNoReplace(staged_, target);
        case Kind::hiddenFolder:
            return posix::renameNoReplace(staged_, target);
        // The link is made only now, so no half-made entry stands at the target before placing.
        case Kind::link:
            if (::symlink(staged_.constData(), target.constData()) != 0)
                return errno;
            ::utimensat(AT_FDCWD, target.constData(), times_, AT_SYMLINK_NOFOLLOW);
            return 0;
        }
        // Reached only for a kind value outside the four cases.
        return EINVAL;
    }

    Kind kind_;
    QByteArray staged_; // the hidden path, or the link's target
    // Keeps the watch alive as long as the copy exists, so a sweep finds the hidden entry still
    // under way until the copy is stopped or destroyed.
    std::shared_ptr<CopyWatch> watch_;
    Descriptor fd_;
    // Stays zero unless setLinkTimes() was called.
    struct timespec times_[2] = {};
    bool placed_ = false;
};

// A file for the copy in the folder: one without a name where the file system
// and /proc allow, else one under a hidden name.
std::unique_ptr<PosixStagedCopy> stagedFile(
    const QByteArray& folder, const std::shared_ptr<CopyWatch>& watch, int& fd, FileResult& error)
{
    // Mode 0600 while it fills; fillFile sets the source's mode afterwards.
    fd = ::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    // Placing an unnamed file needs a /proc/self/fd path, so without /proc the unnamed file is of
    // no use.
    if (fd >= 0 && ::access("/proc/self/fd", F_OK) == 0)
        return std::make_unique<PosixStagedCopy>(PosixStagedCopy::Kind::unnamedFile, QByteArray(), watch, fd);
    // EOPNOTSUPP, EISDIR and EINVAL mean the file system or kernel does not offer O_TMPFILE, so a
    // hidden file is used. Any other errno is a real failure.
    if (fd >= 0) {
        ::close(fd);
    } else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
        error = errorFor(errno, folder);
        return nullptr;
    }
    const std::optional<QByteArray> hidden = temporaries().make(folder, kStagingName, watch, &fd);
    if (!hidden) {
        error = errorFor(errno, folder);
        return nullptr;
    }
    return std::make_unique<PosixStagedCopy>(PosixStagedCopy::Kind::hiddenFile, *hidden, watch, fd);
}

} // namespace

bool PosixFileOperations::exists(const QString& path) const
{
    return exists(QFile::encodeName(path));
}

// lstat(), so a link whose target is missing still counts as existing.
bool PosixFileOperations::exists(const QByteArray& path) const
{
    struct stat st {};
    return ::lstat(path.constData(), &st) == 0;
}

// stat() follows links, so a link and its target count as the same entry; if either path cannot be
// read, the result is false.
bool PosixFileOperations::isSameEntry(const QByteArray& one, const QByteArray& other) const
{
    struct stat a {};
    struct stat b {};
    return ::stat(one.constData(), &a) == 0 && ::stat(other.constData(), &b) == 0 && a.st_dev == b.st_dev
        && a.st_ino == b.st_ino;
}

// Creates each prefix that ends just before a '/', then the whole path, and ignores EEXIST.
// Example: "/a/b" tries "/a", then "/a/b". If the existing prefix is not a folder, the next
// mkdir() fails with ENOTDIR. The mode is limited by the umask.
FileResult PosixFileOperations::makeFolder(const QString& path)
{
    const QByteArray bytes = QFile::encodeName(path);
    for (qsizetype i = 1; i <= bytes.size(); ++i) {
        if (i < bytes.size() && bytes.at(i) != '/')
            continue;
        const QByteArray part = bytes.left(i);
        if (::mkdir(part.constData(), 0777) != 0 && errno != EEXIST)
            return errorFor(errno, part);
    }
    return std::nullopt;
}

FileListing PosixFileOperations::list(const QString& folder) const
{
    FileListing listing;
    const QByteArray bytes = QFile::encodeName(folder);
    // Kept open so statx() can look up each name relative to this folder.
    const int folderFd = ::open(bytes.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0) {
        listing.error = errorFor(errno, bytes);
        return listing;
    }
    // On success the DIR takes over folderFd, and closedir() closes both; only on failure is it
    // closed by hand.
    DIR* dir = ::fdopendir(folderFd);
    if (!dir) {
        listing.error = errorFor(errno, bytes);
        ::close(folderFd);
        return listing;
    }
    std::vector<QByteArray> names;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (!entry) {
            if (errno != 0)
                listing.error = errorFor(errno, bytes);
            break;
        }
        // A dotfile is the user's like any other file; the copies and writes
        // under way are not.
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0
            && !isTemporaryName(entry->d_name))
            names.emplace_back(entry->d_name);
    }
    // A read error returns no entries at all, so a partial listing is never mistaken for a
    // complete one.
    if (listing.error) {
        ::closedir(dir);
        return listing;
    }

    const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    const QByteArray rawPrefix = bytes.endsWith('/') ? bytes : bytes + '/';
    // One slot per name, so results keep readdir() order even when threads fill them; an empty
    // slot marks an entry that has vanished.
    std::vector<std::optional<FileEntry>> entries(names.size());
    const auto describe = [&](size_t from, size_t to) {
        for (size_t i = from; i < to; ++i) {
            struct statx sx {};
            // AT_SYMLINK_NOFOLLOW gives a link's own dates. Any failure other than ENOENT still
            // lists the entry, without dates.
            const bool dated = ::statx(folderFd, names[i].constData(), AT_SYMLINK_NOFOLLOW | AT_STATX_SYNC_AS_STAT,
                                   STATX_MTIME | STATX_BTIME, &sx)
                == 0;
            if (!dated && errno == ENOENT)
                continue; // gone since readdir
            FileEntry item;
            item.name = QString::fromUtf8(names[i]);
            // false when the bytes are not valid UTF-8; then name is only approximate and rawPath
            // must be used to reach the entry.
            item.exactName = QUtf8StringView(names[i]).isValidUtf8();
            item.path = prefix + item.name;
            item.rawPath = rawPrefix + names[i];
            if (dated) {
                item.modified = dateOf(sx, STATX_MTIME, sx.stx_mtime);
                item.created = dateOf(sx, STATX_BTIME, sx.stx_btime);
            }
            entries[i] = std::move(item);
        }
    };
    // One system call per entry is most of a listing's time; a large box
    // spreads them over a few threads.
    constexpr size_t kEntriesPerThread = 4096;
    // One thread per 4096 names, from 1 up to min(4, cores); a core count of 0 counts as 1.
    // Example: 10000 names on 8 cores gives 2 threads with chunk 5000. A worker handles 5000–9999
    // and this thread handles 0–4999.
    const size_t threads = std::clamp<size_t>(names.size() / kEntriesPerThread, 1,
        std::max(1u, std::min(4u, std::thread::hardware_concurrency())));
    if (threads == 1) {
        describe(0, names.size());
    } else {
        std::vector<std::thread> workers;
        const size_t chunk = (names.size() + threads - 1) / threads;
        // Each thread writes its own range of slots, so no lock is needed; errno is per thread.
        for (size_t from = chunk; from < names.size(); from += chunk)
            workers.emplace_back(describe, from, std::min(names.size(), from + chunk));
        describe(0, std::min(names.size(), chunk));
        for (std::thread& worker : workers)
            worker.join();
    }
    ::closedir(dir);

    listing.entries.reserve(static_cast<qsizetype>(entries.size()));
    for (std::optional<FileEntry>& entry : entries) {
        if (entry)
            listing.entries.append(std::move(*entry));
    }
    return listing;
}

FileResult PosixFileOperations::copy(const QString& source, const QString& target)
{
    const QByteArray to = QFile::encodeName(target);
    bool created = false;
    FileResult result = copyEntry(QFile::encodeName(source), to, created, CopyControl{});
    // Removes only what this call created, so a target that existed before, which makes the copy
    // fail with EEXIST, is left untouched.
    if (result && created)
        posix::removeTree(to);
    return result;
}

Staging PosixFileOperations::stageCopy(const QByteArray& from, const QString& folder, std::shared_ptr<CopyWatch> watch)
{
    // A watch of the copy's own, so the registry sees its hidden entry as under way even when the
    // caller gave none.
    if (!watch)
        watch = std::make_shared<CopyWatch>();
    // Each piece written reports to pieceCopied(), whose nonzero result stops the copy.
    const CopyControl control{watch.get(), [this](qint64 bytes) { return pieceCopied(bytes); }, pieceBytes_};
    const QByteArray into = QFile::encodeName(folder);
    if (const int code = control.stopped())
        return {nullptr, errorFor(code, from, QStringLiteral("Stopped before the copy began"))};
    struct stat st {};
    if (::lstat(from.constData(), &st) != 0)
        return {nullptr, errorFor(errno, from)};

    if (S_ISLNK(st.st_mode)) {
        QByteArray link;
        if (FileResult error = readLink(from, st, link))
            return {nullptr, error};
        // Made absolute so the link still points to the same place from the folder it is placed
        // in.
        auto copy = std::make_unique<PosixStagedCopy>(PosixStagedCopy::Kind::link, absoluteTarget(from, link), watch);
        copy->setLinkTimes(st);
        return {std::move(copy), std::nullopt};
    }

    if (S_ISDIR(st.st_mode)) {
        // mkdtemp() reserves a unique hidden name and registers it under this copy's watch.
        const std::optional<QByteArray> hidden = temporaries().make(into, kStagingName, watch);
        if (!hidden)
            return {nullptr, errorFor(errno, into)};
        auto copy = std::make_unique<PosixStagedCopy>(PosixStagedCopy::Kind::hiddenFolder, *hidden, watch);
        // The hidden folder stands in for the target: copyEntry fills a new one.
        ::rmdir(hidden->constData());
        bool created = false;
        // Returning drops the copy; since it was never placed, its destructor removes the partial
        // hidden tree.
        if (FileResult error = copyEntry(from, *hidden, created, control))
            return {nullptr, error};
        return {std::move(copy), std::nullopt};
    }

    if (!S_ISREG(st.st_mode))
        return {nullptr, errorFor(EINVAL, from, QStringLiteral("Not a file, folder or link but %1").arg(kindOf(st.st_mode)))};
    Descriptor in;
    if (FileResult error = openSource(from, st, in))
        return {nullptr, error};
    int fd = -1;
    FileResult error;
    std::unique_ptr<PosixStagedCopy> copy = stagedFile(into, watch, fd, error);
    if (!copy)
        return {nullptr, error};
    // On failure the staged copy is dropped here: a hidden file is removed by the destructor, and
    // an unnamed one disappears when its descriptor closes.
    if (FileResult failed = fillFile(in.get(), fd, st, into, control))
        return {nullptr, failed};
    // Whole on the disk before it takes a name the user sees.
    if (::fsync(fd) != 0)
        return {nullptr, errorFor(errno, into)};
    return {std::move(copy), std::nullopt};
}

// An empty function counts as no other process being alive.
PosixFileOperations::PosixFileOperations(std::function<bool()> othersAlive) : othersAlive_(std::move(othersAlive)) {}

void PosixFileOperations::sweepLeftovers(const QString& folder)
{
    const QByteArray bytes = QFile::encodeName(folder);
    DIR* dir = ::opendir(bytes.constData());
    if (!dir)
        return;
    // Names are collected first and removed only after closedir(), so the folder does not change
    // while it is being read.
    std::vector<QByteArray> left;
    while (const dirent* entry = ::readdir(dir)) {
        if (isTemporaryName(entry->d_name))
            left.push_back(child(bytes, entry->d_name));
    }
    ::closedir(dir);
    // Asked at most once per sweep, and only if an entry this process did not make is found.
    std::optional<bool> othersAlive;
    for (const QByteArray& path : left) {
        const Temporaries::Use use = temporaries().useOf(path);
        if (use == Temporaries::Use::underWay)
            continue;
        // Entries that are left over from this process's own copies are removed whether or not
        // other processes are alive.
        if (use == Temporaries::Use::notOurs) {
            if (!othersAlive)
                othersAlive = othersAlive_ && othersAlive_();
            if (*othersAlive) {
                log(QStringLiteral("FileOperations: Left %1 alone: an earlier process that is still ending may be using it")
                        .arg(QFile::decodeName(path)));
                continue;
            }
        }
        posix::removeTree(path);
    }
}

// Here it always returns 0, so no piece stops a copy.
int PosixFileOperations::pieceCopied(qint64)
{
    return 0;
}

FileResult PosixFileOperations::writeNew(const QString& path, const QByteArray& data)
{
    const QByteArray target = QFile::encodeName(path);
    // An unnamed file in the target's folder, with mode 0666 limited by the umask; it gets its
    // name only after it is whole and synced.
    Descriptor fd(::open(parentOf(target).constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666));
    if (fd.get() < 0) {
        if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)
            return writeThroughNamedTemporary(target, data);
        return errorFor(errno, target);
    }
    if (!writeAll(fd.get(), data.constData(), data.size()) || ::fsync(fd.get()) != 0)
        return errorFor(errno, target);
    char procPath[64];
    std::snprintf(procPath, sizeof procPath, "/proc/self/fd/%d", fd.get());
    // Fails with EEXIST if the target exists, so an existing file is never replaced.
    if (::linkat(AT_FDCWD, procPath, AT_FDCWD, target.constData(), AT_SYMLINK_FOLLOW) != 0) {
        const int code = errno;
        // ENOENT together with a missing /proc means the /proc path could not be used, not that
        // the folder is gone, so the named temporary is used.
        if (code == ENOENT && ::access("/proc/self/fd", F_OK) != 0)
            return writeThroughNamedTemporary(target, data);
        return errorFor(code, target);
    }
    if (fd.close() != 0)
        return errorFor(errno, target);
    return std::nullopt;
}

FileResult PosixFileOperations::makePrivateFolder(const QString& path)
{
    const QByteArray bytes = QFile::encodeName(path);
    // An existing entry is accepted only after the checks below: it must be a folder, not a link,
    // and owned by the effective user. Any group or other permission bits are then removed.
    if (::mkdir(bytes.constData(), 0700) != 0 && errno != EEXIST)
        return errorFor(errno, bytes);
    struct stat st {};
    if (::lstat(bytes.constData(), &st) != 0)
        return errorFor(errno, bytes);
    if (!S_ISDIR(st.st_mode))
        return errorFor(ENOTDIR, bytes);
    if (st.st_uid != ::geteuid())
        return errorFor(EPERM, bytes, QStringLiteral("The folder belongs to another user"));
    if ((st.st_mode & 077) != 0 && ::chmod(bytes.constData(), 0700) != 0)
        return errorFor(errno, bytes);
    return std::nullopt;
}

FileResult PosixFileOperations::removeTree(const QString& path)
{
    const QByteArray bytes = QFile::encodeName(path);
    // Success is judged by whether anything remains at the path afterwards, not by the helper's
    // own result.
    posix::removeTree(bytes);
    struct stat st {};
    if (::lstat(bytes.constData(), &st) == 0)
        return errorFor(ENOTEMPTY, bytes, QStringLiteral("Some entries could not be removed"));
    return std::nullopt;
}

bool isTemporaryName(const QByteArray& name)
{
    for (const char* pattern : {kStagingName, kWritingName}) {
        const QByteArray whole(pattern);
        // chopped(6) drops the X's, so a name matches when it starts with a template's fixed part
        // and has exactly six characters after it.
        if (name.size() == whole.size() && name.startsWith(whole.chopped(6)))
            return true;
    }
    return false;
}

} // namespace platform
