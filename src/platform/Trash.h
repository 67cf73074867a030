#pragma once

#include <QString>

#include <optional>

namespace platform {

// The user's Trash: whatever goes there can be put back from the file manager.
class Trash {
public:
    virtual ~Trash() = default;

    // Moves the entry (a folder whole, a link as a link); the error's
    // description when it stays where it is.
    virtual std::optional<QString> moveToTrash(const QString& path) = 0;
};

} // namespace platform
