#pragma once

#include <QString>

namespace platform {

// $XDG_CONFIG_HOME, else ~/.config; read at every call so a changed environment is seen.
QString configHome();
// $XDG_DATA_HOME, else ~/.local/share.
QString dataHome();
// <temporary folder>/zorim-<uid>: the folder of this user's temporary files
// (make it with FileOperations::makePrivateFolder, which refuses a stranger's).
QString privateTemporaryFolder();

} // namespace platform
