#include "platform/FreedesktopTrash.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace platform {

std::optional<QString> FreedesktopTrash::moveToTrash(const QString& path)
{
    // The home Trash lives in the XDG data folder, which a fresh account may
    // not have yet; without it Qt refuses to trash anything.
    QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
    QFile file(path);
    if (file.moveToTrash())
        return std::nullopt;
    return QStringLiteral("%1 (%2)").arg(file.errorString(), path);
}

} // namespace platform
