#include "platform/FreedesktopTrash.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace platform {

std::optional<QString> FreedesktopTrash::moveToTrash(const QString& path)
{
    // Qt falls back to the home Trash in the XDG data folder, and when it
    // cannot make that one it moves the file into the working directory
    // instead. So the home Trash must exist before Qt is asked.
    const QString homeTrash
        = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Trash");
    QDir().mkpath(homeTrash);
    if (!QFileInfo(homeTrash).isDir())
        return QStringLiteral("The Trash folder cannot be made (%1)").arg(homeTrash);
    QFile file(path);
    if (file.moveToTrash())
        return std::nullopt;
    return QStringLiteral("%1 (%2)").arg(file.errorString(), path);
}

} // namespace platform
