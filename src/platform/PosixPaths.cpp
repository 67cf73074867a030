/*
 * Helpers over raw byte paths built on POSIX calls. They join and split paths, write whole
 * buffers, and cut names between UTF-8 characters. They also remove trees without following links,
 * rename without replacing, read small files without blocking, and move a broken entry aside under
 * a free name. The functions are independent of each other, except that removeTree builds child
 * paths with child and moveAside retries through renameNoReplace.
 */
#include "platform/PosixPaths.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::posix {

QByteArray child(const QByteArray& folder, const char* name)
{
    // The slash is added only when missing, so folder "/" and name "x" give "/x", not "//x".
    QByteArray path = folder;
    if (!path.endsWith('/'))
        path += '/';
    return path + name;
}

QByteArray parentOf(const QByteArray& path)
{
    // Examples: "a/b/c" gives "a/b", "/etc" has its slash at 0 and gives "/", and "file" has none
    // and gives ".".
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return ".";
    if (slash == 0)
        return "/";
    return path.left(slash);
}

QByteArray nameOf(const QByteArray& path)
{
    // Without a slash lastIndexOf is -1, so mid(0) returns the whole path; a trailing slash gives
    // an empty name.
    return path.mid(path.lastIndexOf('/') + 1);
}

bool writeAll(int fd, const char* data, qint64 size)
{
    while (size > 0) {
        // write may take fewer bytes than asked, so the loop advances past what it took and writes
        // the rest.
        const ssize_t written = ::write(fd, data, static_cast<size_t>(size));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

QByteArray cutBetweenCharacters(const QByteArray& bytes, qsizetype size)
{
    if (bytes.size() <= size)
        return bytes;
    qsizetype cut = std::max<qsizetype>(size, 0);
    // Steps back over bytes of the form 10xxxxxx. For "é" (two bytes) cut to 1, the byte at 1
    // continues the character, so the result is empty. at(cut) stays in range because size is
    // below bytes.size().
    while (cut > 0 && (static_cast<unsigned char>(bytes.at(cut)) & 0xc0) == 0x80)
        --cut;
    return bytes.left(cut);
}

void removeTree(const QByteArray& path)
{
    struct stat st {};
    // lstat makes a link count as itself: it is unlinked, never followed. A missing entry ends the
    // call quietly.
    if (::lstat(path.constData(), &st) != 0)
        return;
    if (S_ISDIR(st.st_mode)) {
        // A copy of a read-only folder is read-only too: its entries can go only once it is writable.
        if ((st.st_mode & S_IRWXU) != S_IRWXU && st.st_uid == ::geteuid())
            ::chmod(path.constData(), (st.st_mode & 07777) | S_IRWXU);
        // Entries go before the folder itself, since rmdir fails on a folder that still holds any.
        if (DIR* dir = ::opendir(path.constData())) {
            while (dirent* entry = ::readdir(dir)) {
                if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
                    continue;
                removeTree(child(path, entry->d_name));
            }
            ::closedir(dir);
        }
        ::rmdir(path.constData());
    } else {
        ::unlink(path.constData());
    }
}

int renameNoReplace(const QByteArray& from, const QByteArray& to)
{
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    // Only EINVAL and ENOSYS fall back; any other error is returned as it is.
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // File systems without the flag.
    struct stat st {};
    // lstat also sees a dangling link at the target, so it too counts as taken.
    if (::lstat(to.constData(), &st) == 0)
        return EEXIST;
    return ::rename(from.constData(), to.constData()) == 0 ? 0 : errno;
}

QString kindOf(mode_t mode)
{
    if (S_ISFIFO(mode))
        return QStringLiteral("a pipe");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("a device");
    if (S_ISDIR(mode))
        return QStringLiteral("a folder");
    return QStringLiteral("not a regular file");
}

namespace {
QString reasonOf(int code)
{
    return QString::fromStdString(std::generic_category().message(code));
}
} // namespace

SmallFile readSmallFile(const QByteArray& path, qint64 maxBytes)
{
    SmallFile file;
    // Without blocking: a pipe with no writer would hold the open for ever.
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        const int code = errno;
        // Only ENOENT reads as missing; every other open error is a failure.
        file.status = code == ENOENT ? SmallFile::Status::missing : SmallFile::Status::failed;
        file.reason = reasonOf(code);
        return file;
    }
    struct stat st {};
    // fstat on the open descriptor checks what was actually opened, the target of a link included.
    if (::fstat(fd, &st) != 0) {
        file.status = SmallFile::Status::failed;
        file.reason = reasonOf(errno);
    } else if (!S_ISREG(st.st_mode)) {
        file.status = SmallFile::Status::notRegular;
        file.reason = kindOf(st.st_mode);
    } else if (st.st_size > maxBytes) {
        file.status = SmallFile::Status::tooLarge;
    } else {
        file.status = SmallFile::Status::ok;
        // The size is a hint only: the file may grow while it is read.
        char buffer[1 << 16];
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n == 0)
                break;
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                file.status = SmallFile::Status::failed;
                file.reason = reasonOf(errno);
                break;
            }
            // Reaching exactly maxBytes is allowed. With maxBytes 100, reads of 60 then 50 reach
            // 110 and end as too large.
            if (file.data.size() + n > maxBytes) {
                file.status = SmallFile::Status::tooLarge;
                break;
            }
            file.data.append(buffer, n);
        }
    }
    // Clearing here means a too large result never carries partial contents, whether the limit was
    // found by fstat or while reading.
    if (file.status == SmallFile::Status::tooLarge) {
        file.data.clear();
        file.reason = QStringLiteral("larger than %1 bytes").arg(maxBytes);
    }
    ::close(fd);
    return file;
}

std::optional<QByteArray> moveAside(const QByteArray& path)
{
    // Tries ".corrupt", then ".corrupt-2" up to ".corrupt-1000". Any error other than EEXIST stops
    // at once.
    for (int n = 1; n <= 1000; ++n) {
        const QByteArray aside = path + ".corrupt" + (n == 1 ? QByteArray() : '-' + QByteArray::number(n));
        const int code = renameNoReplace(path, aside);
        if (code == 0)
            return aside;
        if (code != EEXIST)
            return std::nullopt;
    }
    return std::nullopt;
}

} // namespace platform::posix
