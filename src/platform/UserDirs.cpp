#include "platform/UserDirs.h"

#include <QDir>
#include <QStandardPaths>

namespace platform {

std::optional<QString> documentsFolder()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QDir::isAbsolutePath(folder))
        return std::nullopt;
    const QString cleaned = QDir::cleanPath(folder);
    if (cleaned == QDir::cleanPath(QDir::homePath()))
        return std::nullopt;
    return cleaned;
}

} // namespace platform
