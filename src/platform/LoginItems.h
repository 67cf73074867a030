#pragma once

#include <QString>

#include <optional>

namespace platform {

// The system's registration of the application as a login item.
class LoginItems {
public:
    enum class Status { enabled, notRegistered, requiresApproval, notFound };

    virtual ~LoginItems() = default;
    virtual Status status() const = 0;
    // Each answers the error's description on failure.
    virtual std::optional<QString> registerApp() = 0;
    virtual std::optional<QString> unregisterApp() = 0;
};

} // namespace platform
