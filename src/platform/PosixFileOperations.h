#pragma once

#include "platform/FileOperations.h"

#include <functional>

namespace platform {

// FileOperations on Linux system calls. Paths inside a copied folder stay raw
// bytes, so names that are not valid UTF-8 are copied exactly.
class PosixFileOperations : public FileOperations {
public:
    // Whether another process of the panel is alive (an earlier one still
    // ending): the hidden copies this process did not make may be its, and
    // the sweeps leave them alone meanwhile.
    explicit PosixFileOperations(std::function<bool()> othersAlive = {});

    bool exists(const QString& path) const override;
    bool exists(const QByteArray& path) const override;
    bool isSameEntry(const QByteArray& one, const QByteArray& other) const override;
    FileResult makeFolder(const QString& path) override;
    FileListing list(const QString& folder) const override;
    FileResult copy(const QString& source, const QString& target) override;
    Staging stageCopy(const QByteArray& source, const QString& folder, std::shared_ptr<CopyWatch> watch) override;
    void sweepLeftovers(const QString& folder) override;
    FileResult writeNew(const QString& path, const QByteArray& data) override;
    FileResult makePrivateFolder(const QString& path) override;
    FileResult removeTree(const QString& path) override;

protected:
    // Heard after each piece of a file's content is written, with the bytes
    // written so far; an errno other than 0 fails the copy with it.
    virtual int pieceCopied(qint64 bytes);
    // The most bytes one piece of a file's content holds; a stop is heard
    // between pieces.
    qint64 pieceBytes_ = qint64(32) << 20;

private:
    std::function<bool()> othersAlive_;
};

} // namespace platform
