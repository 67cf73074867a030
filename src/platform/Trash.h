#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace platform {

// The user's Trash: whatever goes there can be put back from the file manager.
class Trash {
public:
    virtual ~Trash() = default;

    // Moves the entry named by the path's bytes as the file system has them
    // (so names that are not valid UTF-8 work too): a folder whole, a link as
    // the link itself. The error's description when it stays where it is.
    virtual std::optional<QString> moveToTrash(const QByteArray& path) = 0;
};

} // namespace platform
