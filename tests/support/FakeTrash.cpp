#include "FakeTrash.h"

#include <QFileInfo>

std::optional<QString> FakeTrash::moveToTrash(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    if (refuseNames.contains(name))
        return QStringLiteral("Permission denied (%1)").arg(path);
    std::optional<QString> error = FreedesktopTrash::moveToTrash(path);
    if (!error)
        moved << name;
    return error;
}
