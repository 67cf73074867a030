#include "box/DragFolder.h"

#include "box/BoxNames.h"
#include "platform/Paths.h"

#include <QUuid>

#include <cerrno>

namespace dragfolder {

QString root()
{
    return platform::privateTemporaryFolder() + QStringLiteral("/drag");
}

Result build(const QString& groupName, const QList<QUrl>& files, platform::FileOperations& operations)
{
    const QString dragRoot = root();
    for (const QString& folder : {platform::privateTemporaryFolder(), dragRoot}) {
        if (platform::FileResult error = operations.makePrivateFolder(folder))
            return {{}, error};
    }
    const QString name = boxnames::folderName(groupName);
    // Only direct entries of the root, found by listing it, are ever removed.
    const platform::FileListing earlier = operations.list(dragRoot);
    for (const platform::FileEntry& entry : earlier.entries) {
        if (entry.exactName && operations.exists(entry.path + QLatin1Char('/') + name))
            operations.removeTree(entry.path);
    }
    const QString holder = dragRoot + QLatin1Char('/') + QUuid::createUuid().toString(QUuid::WithoutBraces);
    if (platform::FileResult error = operations.makePrivateFolder(holder))
        return {{}, error};
    const QString folder = holder + QLatin1Char('/') + name;
    if (platform::FileResult error = operations.makeFolder(folder))
        return {{}, error};
    for (const QUrl& url : files) {
        QString source = url.toLocalFile();
        while (source.size() > 1 && source.endsWith(QLatin1Char('/')))
            source.chop(1);
        const QString fileName = source.mid(source.lastIndexOf(QLatin1Char('/')) + 1);
        if (!url.isLocalFile() || fileName.isEmpty() || fileName == QLatin1String(".") || fileName == QLatin1String(".."))
            return {folder, platform::FileError{EINVAL, QStringLiteral("Not a local file (%1)").arg(url.toDisplayString())}};
        if (platform::FileResult error = operations.copy(source, folder + QLatin1Char('/') + fileName))
            return {folder, error};
    }
    return {folder, std::nullopt};
}

} // namespace dragfolder
