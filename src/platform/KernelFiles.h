#pragma once

#include <QByteArray>
#include <QList>

// Reads of the kernel's small status files (sysfs, procfs) that never wait:
// whatever stands in a file's place (a FIFO, a device) reads as nothing.
namespace platform::kernelfiles {

// The first bytes of a regular file; empty when it cannot be read.
QByteArray head(const QByteArray& path, int maxBytes = 64);
// The first line of head(), without surrounding white space.
QByteArray firstLine(const QByteArray& path);
// The names in a folder, without "." and ".."; empty when it cannot be read.
QList<QByteArray> names(const QByteArray& dir);
// The names of the form <prefix><number>[<suffix>], ordered by the number.
QList<QByteArray> numbered(const QList<QByteArray>& names, const QByteArray& prefix, const QByteArray& suffix = {});
bool exists(const QByteArray& path);

} // namespace platform::kernelfiles
