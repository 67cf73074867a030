/*
 * Reads small kernel status files and lists folder entries with plain POSIX calls, returning empty
 * results instead of errors. Every read goes through readRegular, which opens without blocking,
 * accepts only regular files and caps the size. head makes a single read, while contents loops up
 * to the cap. Folder holds an O_PATH descriptor that firstLine opens paths relative to.
 */
#include "platform/KernelFiles.h"

#include <algorithm>
#include <cstdlib>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::kernelfiles {

namespace {

QByteArray firstLineOf(const QByteArray& text)
{
    const qsizetype end = text.indexOf('\n');
    // Text without a newline counts as one line.
    return (end < 0 ? text : text.left(end)).trimmed();
}

} // namespace

QByteArray firstLine(const QByteArray& path)
{
    return firstLineOf(head(path));
}

namespace {

QByteArray readRegular(int dirFd, const char* path, int maxBytes, bool whole)
{
    // O_NONBLOCK keeps opening a FIFO from waiting for a writer, and the fstat check then rejects
    // it.
    const int fd = ::openat(dirFd, path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return {};
    QByteArray out;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        // The buffer is sized to the cap up front and cut back to the bytes actually read.
        out.resize(maxBytes);
        qsizetype got = 0;
        // procfs hands out a long file a page or so per read.
        do {
            const ssize_t n = ::read(fd, out.data() + got, static_cast<size_t>(maxBytes - got));
            // An error or the end of the file stops the loop, keeping what was read so far.
            if (n <= 0)
                break;
            got += n;
        } while (whole && got < maxBytes);
        out.resize(got);
    }
    ::close(fd);
    return out;
}

} // namespace

QByteArray head(const QByteArray& path, int maxBytes)
{
    return readRegular(AT_FDCWD, path.constData(), maxBytes, false);
}

QByteArray contents(const QByteArray& path, int maxBytes)
{
    return readRegular(AT_FDCWD, path.constData(), maxBytes, true);
}

QByteArray firstLine(const Folder& folder, const char* relativePath)
{
    return firstLineOf(readRegular(folder.fd(), relativePath, 64, false));
}

// On failure fd_ is -1, and openat against it fails, so every read below it comes back empty.
Folder::Folder(const QByteArray& path) : fd_(::open(path.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC))
{
}

Folder::~Folder()
{
    if (fd_ >= 0)
        ::close(fd_);
}



QList<QByteArray> names(const QByteArray& dir)
{
    QList<QByteArray> out;
    DIR* d = ::opendir(dir.constData());
    if (!d)
        return out;
    while (const dirent* entry = ::readdir(d)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            out.append(name);
    }
    ::closedir(d);
    return out;
}

QList<QByteArray> numbered(const QList<QByteArray>& names, const QByteArray& prefix, const QByteArray& suffix)
{
    QList<std::pair<long, QByteArray>> found;
    for (const QByteArray& name : names) {
        if (!name.startsWith(prefix) || !name.endsWith(suffix) || name.size() <= prefix.size() + suffix.size())
            continue;
        const QByteArray digits = name.mid(prefix.size(), name.size() - prefix.size() - suffix.size());
        // At most nine digits keeps atol from overflowing; with prefix cpu, cpu12 gives 12 and
        // sorts after cpu2.
        if (digits.size() > 9 || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        found.append({std::atol(digits.constData()), name});
    }
    // Pairs sort by number, then by name when numbers tie, such as cpu7 and cpu07.
    std::sort(found.begin(), found.end());
    QList<QByteArray> out;
    for (const auto& [number, name] : found)
        out.append(name);
    return out;
}

bool exists(const QByteArray& path)
{
    struct stat st {};
    // stat follows symlinks, so a dangling link counts as absent.
    return ::stat(path.constData(), &st) == 0;
}

} // namespace platform::kernelfiles
