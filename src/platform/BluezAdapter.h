#pragma once

#include "platform/LastAnswer.h"

#include <QDBusConnection>

#include <functional>
#include <memory>
#include <optional>

namespace platform {

// What the Bluetooth daemon last said about the first adapter's power. Each
// look starts a new question in the background when none is under way, so a
// system bus that never answers costs the caller nothing.
class BluezAdapter {
public:
    using Bus = std::function<QDBusConnection()>;
    // How long a question may take before it counts as no answer.
    static constexpr int timeoutMs = 1000;

    explicit BluezAdapter(std::shared_ptr<Scheduler> scheduler, Bus bus = &QDBusConnection::systemBus);

    // None until the daemon has answered, and while it does not run.
    std::optional<bool> powered();

    // One question on the calling thread: the first adapter's power, false
    // when the daemon knows no adapter, none when it gives no answer.
    static std::optional<bool> ask(const QDBusConnection& bus, int timeoutMs = BluezAdapter::timeoutMs);

private:
    LastAnswer<std::optional<bool>> power_;
};

} // namespace platform
