#pragma once

#include <QByteArray>
#include <QList>

// Reads of the kernel's small status files (sysfs, procfs) that never wait:
// whatever stands in a file's place (a FIFO, a device) reads as nothing.
namespace platform::kernelfiles {

// The first bytes of a regular file; empty when it cannot be read.
QByteArray head(const QByteArray& path, int maxBytes = 64);
// A whole regular file of at most maxBytes.
QByteArray contents(const QByteArray& path, int maxBytes);
// The first line of head(), without surrounding white space.
QByteArray firstLine(const QByteArray& path);

// A folder held open, so reads below it skip walking its path again.
class Folder {
public:
    explicit Folder(const QByteArray& path);
    ~Folder();
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    int fd() const { return fd_; }

private:
    int fd_;
};

// firstLine() of a path below the folder.
QByteArray firstLine(const Folder& folder, const char* relativePath);
// The names in a folder, without "." and ".."; empty when it cannot be read.
QList<QByteArray> names(const QByteArray& dir);
// The names of the form <prefix><number>[<suffix>], ordered by the number.
QList<QByteArray> numbered(const QList<QByteArray>& names, const QByteArray& prefix, const QByteArray& suffix = {});
bool exists(const QByteArray& path);

} // namespace platform::kernelfiles
