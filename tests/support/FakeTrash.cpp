#include "FakeTrash.h"

#include <QFile>

std::optional<QString> FakeTrash::moveToTrash(const QByteArray& path)
{
    const QString name = QFile::decodeName(path.mid(path.lastIndexOf('/') + 1));
    if (refuseNames.contains(name))
        return QStringLiteral("Permission denied (%1)").arg(QFile::decodeName(path));
    std::optional<QString> error = FreedesktopTrash::moveToTrash(path);
    if (!error)
        moved << name;
    return error;
}
