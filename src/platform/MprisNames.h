#pragma once

#include <QDBusConnection>
#include <QMutex>
#include <QStringList>

#include <memory>
#include <optional>

class QDBusServiceWatcher;

namespace platform {

// The MPRIS players' names on a connection, kept from the bus's own
// announcements, so a poll asks the bus nothing while no player runs.
// Create it on the main thread; read it from any thread.
class MprisNames {
public:
    explicit MprisNames(QDBusConnection connection);
    ~MprisNames();

    // Sorted; absent until the bus has answered the first time.
    std::optional<QStringList> names() const;

private:
    struct State {
        mutable QMutex mutex;
        std::optional<QStringList> names;
    };
    std::shared_ptr<State> state_;
    std::unique_ptr<QDBusServiceWatcher> watcher_;
};

} // namespace platform
