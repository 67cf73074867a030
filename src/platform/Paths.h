#pragma once

#include <QString>

namespace platform {

// $XDG_CONFIG_HOME, else ~/.config; read at every call so a changed environment is seen.
QString configHome();
// $XDG_DATA_HOME, else ~/.local/share.
QString dataHome();

} // namespace platform
