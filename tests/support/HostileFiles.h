#pragma once

#include <QByteArray>
#include <QList>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// What may stand where a program expects its small settings file, and would
// hang or exhaust a reader that opens and reads whatever is there.
struct HostileFile {
    const char* what;
    std::function<bool(const QByteArray& path)> make;
    // The type the entry keeps once it has been moved aside.
    mode_t type;
};

inline QList<HostileFile> hostileFiles()
{
    return {
        {"a pipe", [](const QByteArray& path) { return ::mkfifo(path.constData(), 0600) == 0; }, S_IFIFO},
        {"a link to /dev/zero", [](const QByteArray& path) { return ::symlink("/dev/zero", path.constData()) == 0; },
            S_IFLNK},
        {"a file of 2 MB",
            [](const QByteArray& path) {
                const int fd = ::open(path.constData(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
                const QByteArray block(2 << 20, ' ');
                const bool ok = fd >= 0 && ::write(fd, block.constData(), block.size()) == block.size();
                ::close(fd);
                return ok;
            },
            S_IFREG},
        {"a folder", [](const QByteArray& path) { return ::mkdir(path.constData(), 0700) == 0; }, S_IFDIR},
    };
}

inline mode_t typeOf(const QByteArray& path)
{
    struct stat st {};
    return ::lstat(path.constData(), &st) == 0 ? (st.st_mode & S_IFMT) : 0;
}

// Runs the work; when it still runs after five seconds, a writer opens the
// pipe at the path, which frees a reader blocked on it. True when that was
// needed, so a test fails instead of hanging.
inline bool blockedOnPipe(const QByteArray& path, const std::function<void()>& work)
{
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    std::atomic<bool> rescued{false};
    std::thread watchdog([&] {
        std::unique_lock lock(mutex);
        if (done.wait_for(lock, std::chrono::seconds(5), [&] { return finished; }))
            return;
        rescued = true;
        const int fd = ::open(path.constData(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0)
            ::close(fd);
    });
    work();
    {
        std::lock_guard lock(mutex);
        finished = true;
    }
    done.notify_all();
    watchdog.join();
    return rescued;
}
