#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

#include <sys/types.h>

// Small helpers over raw file-system paths, shared by the layers that work
// on names as bytes.
namespace platform::posix {

// folder + "/" + name.
QByteArray child(const QByteArray& folder, const char* name);
// The folder that holds the path ("." for a bare name, "/" at the top).
QByteArray parentOf(const QByteArray& path);
// The path's last component: what follows its last slash.
QByteArray nameOf(const QByteArray& path);
// Writes the whole buffer, going on after interruptions; false with errno set.
bool writeAll(int fd, const char* data, qint64 size);
// The bytes cut to at most size, before a byte that continues a character,
// so a name in UTF-8 keeps whole characters.
QByteArray cutBetweenCharacters(const QByteArray& bytes, qsizetype size);
// Removes the entry and, for a folder, everything in it, making a folder of
// ours writable first; never follows links.
void removeTree(const QByteArray& path);
// What an entry of the mode is, for log lines ("a pipe", "a socket").
QString kindOf(mode_t mode);
// Renames without ever replacing what is at the target; 0 or an errno.
int renameNoReplace(const QByteArray& from, const QByteArray& to);

// A small file read whole, without ever blocking: only a regular file (a link
// is followed) of at most maxBytes is read.
struct SmallFile {
    enum class Status { ok, missing, notRegular, tooLarge, failed };
    Status status = Status::missing;
    QByteArray data;
    // What went wrong, for a log line ("a pipe", "Permission denied").
    QString reason;
};
SmallFile readSmallFile(const QByteArray& path, qint64 maxBytes);

// Renames the entry (a link as a link) to the first free name of path +
// ".corrupt", ".corrupt-2"...; that name, or nothing when it stays.
std::optional<QByteArray> moveAside(const QByteArray& path);

} // namespace platform::posix
