#pragma once

#include "platform/PosixFileOperations.h"

#include <QHash>

#include <functional>

// The real file system, with birth times a test chooses (no file system lets
// them be set) and writes that can be made to fail like a full disk.
class FakeFileOperations : public platform::PosixFileOperations {
public:
    platform::FileListing list(const QString& folder) const override;
    platform::FileResult writeNew(const QString& path, const QByteArray& data) override;
    platform::FileResult copy(const QString& source, const QString& target) override;
    platform::Staging stageCopy(const QByteArray& source, const QString& folder, std::shared_ptr<platform::CopyWatch> watch) override;

    // By entry name; an empty value stands for a birth time that cannot be read.
    QHash<QString, std::optional<QDateTime>> createdDates;
    // An errno that every write and copy fails with, 0 for none.
    int failWith = 0;
    // Heard after each piece of a staged file's content with the bytes so
    // far; an errno fails the copy there (a disk that fills up half way).
    std::function<int(qint64 bytes)> onPiece;
    void setPieceBytes(qint64 bytes) { pieceBytes_ = bytes; }

protected:
    int pieceCopied(qint64 bytes) override { return onPiece ? onPiece(bytes) : 0; }
};
