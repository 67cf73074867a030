#pragma once

#include <QString>

#include <optional>

namespace platform {

// The user's Documents folder from the XDG user dirs (~/Documents when none
// is configured). None when it is disabled (pointed at the home folder, as
// xdg-user-dirs does for a folder the user removed) or not an absolute path.
// The folder itself may not exist yet.
std::optional<QString> documentsFolder();
// The user's Downloads folder, by the same rules.
std::optional<QString> downloadsFolder();
// The user's Pictures folder, by the same rules.
std::optional<QString> picturesFolder();

} // namespace platform
