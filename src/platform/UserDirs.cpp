#include "platform/UserDirs.h"

#include <QDir>
#include <QStandardPaths>

namespace platform {

namespace {
std::optional<QString> userFolder(QStandardPaths::StandardLocation location)
{
    const QString folder = QStandardPaths::writableLocation(location);
    if (folder.isEmpty() || !QDir::isAbsolutePath(folder))
        return std::nullopt;
    const QString cleaned = QDir::cleanPath(folder);
    if (cleaned == QDir::cleanPath(QDir::homePath()))
        return std::nullopt;
    return cleaned;
}
} // namespace

std::optional<QString> documentsFolder()
{
    return userFolder(QStandardPaths::DocumentsLocation);
}

std::optional<QString> downloadsFolder()
{
    return userFolder(QStandardPaths::DownloadLocation);
}

std::optional<QString> picturesFolder()
{
    return userFolder(QStandardPaths::PicturesLocation);
}

} // namespace platform
