#pragma once

#include "platform/FileOperations.h"

#include <QString>

#include <functional>
#include <optional>

// The names the box gives the files it writes.
namespace boxnames {

// A file name split before its last full stop; a leading full stop starts no
// extension (".profile" has none, "README." an empty one).
struct NameParts {
    QString base;
    std::optional<QString> extension;
};
NameParts split(const QString& fileName);

// The name of a copy whose own name is taken: report.pdf gives
// report_<seconds>.pdf, README gives README_<seconds>. with a full stop.
QString stampedName(const QString& fileName, qint64 seconds);
// The n-th choice (n >= 2) of a taken name: " n" before the extension.
QString numberedName(const QString& fileName, int n);
// The same names for a name as the file system has it: one in UTF-8 as
// above; one that is not keeps its bytes, shortened between characters.
QByteArray stampedName(const QByteArray& fileName, qint64 seconds);
QByteArray numberedName(const QByteArray& fileName, int n);
// The title a note's file is named after.
QString noteTitle(const QString& text);
// The name of a note written at the given second.
QString noteName(const QString& text, qint64 seconds);

// A group's name as one plain folder name: path separators become "-", a
// name that is "." or ".." (or empty) becomes one that is not, and a long
// name is shortened to fit.
QString folderName(const QString& groupName);

struct Placement {
    QString path;
    platform::FileResult error;
};
// Runs place() on folder/name, then on the numbered names while it reports
// the name as taken (EEXIST); the path of the first that worked, or the error.
Placement placeUnique(const QString& folder, const QString& name,
    const std::function<platform::FileResult(const QString& path)>& place);
// The same with the folder and the name as bytes.
struct RawPlacement {
    QByteArray path;
    platform::FileResult error;
};
RawPlacement placeUnique(const QByteArray& folder, const QByteArray& name,
    const std::function<platform::FileResult(const QByteArray& path)>& place);
// Runs place() on folder/name; when the name is taken (or ownTaken says it
// will be), on the stamped name of the second given, then its numbered names.
RawPlacement placeFree(const QByteArray& folder, const QByteArray& name, qint64 seconds,
    const std::function<platform::FileResult(const QByteArray& path)>& place, bool ownTaken = false);

} // namespace boxnames
