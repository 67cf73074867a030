#pragma once

#include <QString>

namespace platform {

// One panel per user session: the first start holds a lock on a file in the
// runtime folder for as long as it runs (the system drops it when the process
// ends, however it ends); a later start finds it held. Taking it never waits.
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

    // "zorim.lock" in $XDG_RUNTIME_DIR, else in the toolkit's runtime folder.
    static QString defaultPath();

private:
    int fd_ = -1;
    State state_ = State::unavailable;
    QString error_;
};

} // namespace platform
