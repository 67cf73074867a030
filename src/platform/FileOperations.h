#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <atomic>
#include <memory>
#include <optional>

namespace platform {

struct FileError {
    int code = 0; // errno
    QString description;
};
// Empty on success.
using FileResult = std::optional<FileError>;

struct FileEntry {
    QString name;
    QString path;
    // The path as the file system has it; act on the entry through this one.
    QByteArray rawPath;
    // False when the name on disk is not valid UTF-8: the decoded path then
    // names some other file (or none).
    bool exactName = true;
    std::optional<QDateTime> modified;
    std::optional<QDateTime> created;
};

struct FileListing {
    QList<FileEntry> entries;
    FileResult error;
};

// Shared by a copy and whoever watches over it.
struct CopyWatch {
    // Set, the copy ends early: it fails with ECANCELED and leaves nothing behind.
    std::atomic<bool> stop{false};
    // Rises as the copy moves on: each piece of a file's content, each entry
    // of a folder. A copy that stays put waits on its source.
    std::atomic<quint64> progress{0};
};

// A copy made whole in its folder but not yet under a name of its own: it
// shows in no listing. Gone with the object unless placed.
class StagedCopy {
public:
    virtual ~StagedCopy() = default;
    // Gives the copy the name (the path's bytes as the file system has
    // them) without replacing anything: EEXIST when the name is taken, and
    // the copy then waits for another name.
    virtual FileResult place(const QByteArray& path) = 0;
};

struct Staging {
    std::unique_ptr<StagedCopy> copy;
    FileResult error;
};

// The names under which copies and writes are made before they take their
// own: a hidden name of the system's, never listed, swept when left behind.
bool isTemporaryName(const QByteArray& name);

// The file system as the box needs it: copies that never replace anything,
// whole-or-nothing writes, and listings with birth times. Safe to call from
// any thread.
class FileOperations {
public:
    virtual ~FileOperations() = default;

    // True when an entry of any kind (a dangling link too) is at the path.
    virtual bool exists(const QString& path) const = 0;
    // The same for a path as bytes, so a name that is not UTF-8 is found too.
    virtual bool exists(const QByteArray& path) const = 0;
    // True when both paths lead to one entry, links followed (two spellings
    // of one folder).
    virtual bool isSameEntry(const QByteArray& one, const QByteArray& other) const = 0;
    // Creates the folder and its missing parents.
    virtual FileResult makeFolder(const QString& path) = 0;
    // The folder's direct entries, dotfiles too, save the temporary ones of
    // copies and writes (isTemporaryName), with the dates of the entries
    // themselves (links are not followed).
    virtual FileListing list(const QString& folder) const = 0;
    // Copies a file, a folder with everything in it, or a link as a link,
    // keeping modification times. Pipes, sockets and devices inside a folder
    // are left out, each with a log line. Fails with EEXIST when the target
    // is taken; a failed copy leaves nothing behind at the target.
    virtual FileResult copy(const QString& source, const QString& target) = 0;
    // Copies the source (its path's bytes as the file system has them) as
    // copy() does, into the folder under a hidden temporary name, so that a
    // copy under way, or one that failed, never shows. A link whose target
    // is relative is aimed at the same target by its absolute path, so the
    // copy leads where the link does. The watch hears its
    // progress and can stop it.
    virtual Staging stageCopy(const QByteArray& source, const QString& folder, std::shared_ptr<CopyWatch> watch) = 0;
    // Removes from the folder what copies and writes left under their
    // temporary names: those of copies that ended without cleaning up (the
    // application was killed) and of copies stopped since, made writable
    // first. Those of copies under way stay, and so do those of another
    // process as long as one may be using them.
    virtual void sweepLeftovers(const QString& folder) = 0;
    // Writes the data whole under a temporary name, then links it into place:
    // the file is never seen half written and nothing is ever replaced
    // (EEXIST when the name is taken).
    virtual FileResult writeNew(const QString& path, const QByteArray& data) = 0;
    // A folder that only this user can enter, made when missing; one that
    // belongs to someone else, or is a link, is refused.
    virtual FileResult makePrivateFolder(const QString& path) = 0;
    // Deletes the entry and, for a folder, everything in it; links are
    // removed, never followed.
    virtual FileResult removeTree(const QString& path) = 0;
};

} // namespace platform
