#pragma once

#include <QString>

namespace platform {

// One panel per user session: the first start holds a lock on a file in the
// runtime folder until its quit has written what it keeps; a later start
// finds it held. Taking it never waits.
//
// A process that let the lock go may still be ending: a thread of it held in
// the kernel (a read from a share whose server went) keeps it alive until the
// call returns. Every process that took the lock therefore keeps a shared
// mark on a second file until it has really ended, so that a later start
// knows of such a process and leaves alone what it may still use.
class InstanceLock {
public:
    enum class State {
        held,          // this process is the one instance
        heldElsewhere, // another instance runs
        unavailable,   // no lock could be taken (the folder cannot hold one)
    };

    explicit InstanceLock(const QString& path);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    State state() const { return state_; }
    // Why the lock is unavailable; empty otherwise.
    const QString& error() const { return error_; }
    // Found as the lock was taken: an earlier process let it go but has not
    // ended yet.
    bool earlierProcessEnding() const { return earlierProcessEnding_; }
    // Whether another process that took the lock is alive now: an earlier
    // one still ending, or a later start. False when no mark could be kept.
    bool othersAlive() const;
    // Lets the lock go, so a new start may run; the mark stays until the
    // process has ended. The state stays as it was taken.
    void release();

    // "zorim.lock" in $XDG_RUNTIME_DIR, else in the toolkit's runtime folder.
    static QString defaultPath();
    // The mark's file beside the lock's.
    static QString markPath(const QString& lockPath);

private:
    int fd_ = -1;
    int markFd_ = -1;
    State state_ = State::unavailable;
    bool earlierProcessEnding_ = false;
    QString error_;
};

} // namespace platform
