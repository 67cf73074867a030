#include "platform/InstanceLock.h"

#include "platform/ProcessEnd.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace platform {

namespace {

// Not through a link, and never blocking, whatever lies at the path.
int openLockFile(const QString& path)
{
    return ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
}

// Record locks of the open file itself: any number of processes share one,
// the probe sees only those of others, and none goes with another
// descriptor of the same file being closed.
bool markShared(int fd)
{
    struct flock shared {};
    shared.l_type = F_RDLCK;
    shared.l_whence = SEEK_SET;
    return ::fcntl(fd, F_OFD_SETLK, &shared) == 0;
}

} // namespace

InstanceLock::InstanceLock(const QString& path)
{
    fd_ = openLockFile(path);
    if (fd_ < 0) {
        error_ = QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd_);
        fd_ = -1;
        if (error == EWOULDBLOCK) {
            state_ = State::heldElsewhere;
            return;
        }
        error_ = QString::fromLocal8Bit(std::strerror(error));
        return;
    }
    state_ = State::held;
    // Without a mark the panel runs as before; only an earlier process still
    // ending goes unnoticed.
    markFd_ = openLockFile(markPath(path));
    if (markFd_ >= 0 && !markShared(markFd_)) {
        ::close(markFd_);
        markFd_ = -1;
    }
    if (markFd_ >= 0)
        keepUntilEnd(markFd_);
    earlierProcessEnding_ = othersAlive();
}

InstanceLock::~InstanceLock()
{
    release();
    if (markFd_ >= 0)
        ::close(markFd_);
}

bool InstanceLock::othersAlive() const
{
    if (markFd_ < 0)
        return false;
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    return ::fcntl(markFd_, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
}

void InstanceLock::release()
{
    if (fd_ < 0)
        return;
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
    fd_ = -1;
}

QString InstanceLock::defaultPath()
{
    QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return QDir(folder).filePath(QStringLiteral("zorim.lock"));
}

QString InstanceLock::markPath(const QString& lockPath)
{
    return lockPath + QStringLiteral(".processes");
}

} // namespace platform
