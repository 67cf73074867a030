#include "FakeFileOperations.h"

#include <QFile>

#include <cstring>

namespace {
platform::FileError injected(int code, const QString& path)
{
    return {code, QStringLiteral("%1 (%2)").arg(QString::fromLocal8Bit(std::strerror(code)), path)};
}
} // namespace

platform::FileListing FakeFileOperations::list(const QString& folder) const
{
    platform::FileListing listing = PosixFileOperations::list(folder);
    if (createdDates.isEmpty())
        return listing;
    for (platform::FileEntry& entry : listing.entries) {
        const auto found = createdDates.constFind(entry.name);
        if (found != createdDates.cend())
            entry.created = *found;
    }
    return listing;
}

platform::FileResult FakeFileOperations::writeNew(const QString& path, const QByteArray& data)
{
    if (failWith)
        return injected(failWith, path);
    return PosixFileOperations::writeNew(path, data);
}

platform::FileResult FakeFileOperations::copy(const QString& source, const QString& target)
{
    if (failWith)
        return injected(failWith, target);
    return PosixFileOperations::copy(source, target);
}

platform::Staging FakeFileOperations::stageCopy(const QByteArray& source, const QString& folder, std::shared_ptr<platform::CopyWatch> watch)
{
    if (failWith)
        return {nullptr, injected(failWith, folder)};
    return PosixFileOperations::stageCopy(source, folder, std::move(watch));
}
