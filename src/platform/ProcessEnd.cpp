#include "platform/ProcessEnd.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

std::atomic<int> kept{-1};
std::atomic<bool> left{false};

// The process's open descriptors, read before any is touched.
std::vector<int> openDescriptors()
{
    std::vector<int> fds;
    if (DIR* dir = ::opendir("/proc/self/fd")) {
        const int own = ::dirfd(dir);
        while (const dirent* entry = ::readdir(dir)) {
            char* end = nullptr;
            const long fd = std::strtol(entry->d_name, &end, 10);
            if (end != entry->d_name && *end == '\0' && fd != own)
                fds.push_back(static_cast<int>(fd));
        }
        ::closedir(dir);
        return fds;
    }
    // Without /proc: every number the process may use, up to a sane bound.
    const long limit = std::min(::sysconf(_SC_OPEN_MAX), 65536L);
    for (int fd = 0; fd < limit; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1)
            fds.push_back(fd);
    }
    return fds;
}

// Told by its entry in /proc where there is one: the descriptors are other
// threads', and only the shutdown itself should reach them (the thread
// sanitizer counts even a look with fstat as a use racing theirs).
bool isSocket(int fd)
{
    char entry[32];
    std::snprintf(entry, sizeof entry, "/proc/self/fd/%d", fd);
    char target[8] = {};
    if (::readlink(entry, target, sizeof target - 1) >= 0)
        return std::strcmp(target, "socket:") == 0;
    struct stat st {};
    return ::fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode);
}

} // namespace

void keepUntilEnd(int fd)
{
    kept = fd;
}

void leaveSession()
{
    left = true;
    // A write into a shut connection would otherwise end the process, and
    // so would a library that ends it when its bus connection closes; the
    // process is ending on its own, within a bound, from here on.
    for (const int signal : {SIGPIPE, SIGTERM, SIGINT})
        std::signal(signal, SIG_IGN);
    for (const int fd : openDescriptors()) {
        // Shut, not closed: a thread waiting on one wakes to find it closed,
        // and its number is not taken by anything else meanwhile. The
        // standard streams, which may be the journal's socket, carry the log
        // to the end.
        if (fd > STDERR_FILENO && isSocket(fd))
            ::shutdown(fd, SHUT_RDWR);
    }
}

bool sessionLeft()
{
    return left;
}

void endNow()
{
    std::fflush(nullptr);
    // Each is put on /dev/null rather than closed: a thread still running
    // for the moment left finds no other file under a number it used.
    const int nothing = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    for (const int fd : openDescriptors()) {
        if (fd == kept || fd == nothing)
            continue;
        if (nothing < 0 || ::dup2(nothing, fd) < 0)
            ::close(fd);
    }
    std::_Exit(0);
}

} // namespace platform
