#pragma once

#include <QByteArray>

// Small helpers over raw file-system paths, shared by the layers that work
// on names as bytes.
namespace platform::posix {

// folder + "/" + name.
QByteArray child(const QByteArray& folder, const char* name);
// The folder that holds the path ("." for a bare name, "/" at the top).
QByteArray parentOf(const QByteArray& path);
// Writes the whole buffer, going on after interruptions; false with errno set.
bool writeAll(int fd, const char* data, qint64 size);
// Removes the entry and, for a folder, everything in it; never follows links.
void removeTree(const QByteArray& path);

} // namespace platform::posix
