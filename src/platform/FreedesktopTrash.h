#pragma once

#include "platform/Trash.h"

namespace platform {

// The freedesktop.org Trash through QFile::moveToTrash: the file goes to the
// Trash of its own volume with the info record that restoring needs.
class FreedesktopTrash : public Trash {
public:
    std::optional<QString> moveToTrash(const QString& path) override;
};

} // namespace platform
