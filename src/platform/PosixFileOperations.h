#pragma once

#include "platform/FileOperations.h"

namespace platform {

// FileOperations on Linux system calls. Paths inside a copied folder stay raw
// bytes, so names that are not valid UTF-8 are copied exactly.
class PosixFileOperations : public FileOperations {
public:
    bool exists(const QString& path) const override;
    FileResult makeFolder(const QString& path) override;
    FileListing list(const QString& folder) const override;
    FileResult copy(const QString& source, const QString& target) override;
    FileResult writeNew(const QString& path, const QByteArray& data) override;
    FileResult makePrivateFolder(const QString& path) override;
    FileResult removeTree(const QString& path) override;
};

} // namespace platform
