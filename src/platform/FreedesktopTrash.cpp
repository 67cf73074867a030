#include "platform/FreedesktopTrash.h"

#include "platform/Paths.h"
#include "platform/PosixPaths.h"

#include <QDateTime>
#include <QFile>

#include <cerrno>
#include <cstdio>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

using posix::parentOf;
using posix::renameNoReplace;

constexpr int kMaxChoices = 10000;
constexpr qsizetype kMaxNameBytes = 255;
const QByteArray kInfoSuffix = ".trashinfo";

QString describe(int code, const QByteArray& path, const QString& what = {})
{
    const QString reason = what.isEmpty() ? QString::fromStdString(std::generic_category().message(code)) : what;
    return QStringLiteral("%1 (%2)").arg(reason, QFile::decodeName(path));
}

// Makes the folder when missing. A volume's Trash must be a real folder of
// ours; the home Trash may be a link the user made.
int ensureFolder(const QByteArray& path, bool strict)
{
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return errno;
    struct stat st {};
    if ((strict ? ::lstat(path.constData(), &st) : ::stat(path.constData(), &st)) != 0)
        return errno;
    if (!S_ISDIR(st.st_mode))
        return ENOTDIR;
    if (strict && st.st_uid != ::geteuid())
        return EPERM;
    return 0;
}

int ensureParents(const QByteArray& path)
{
    for (qsizetype i = 1; i <= path.size(); ++i) {
        if (i < path.size() && path.at(i) != '/')
            continue;
        if (::mkdir(path.left(i).constData(), 0700) != 0 && errno != EEXIST)
            return errno;
    }
    return 0;
}

int ensureTrash(const QByteArray& root, bool strict)
{
    for (const QByteArray& folder : {root, root + "/files", root + "/info"}) {
        if (const int code = ensureFolder(folder, strict))
            return code;
    }
    return 0;
}

// The top folder of the volume that holds the path.
QByteArray topDirectory(const QByteArray& path, dev_t device)
{
    QByteArray folder = parentOf(path);
    while (folder != "/") {
        const QByteArray up = parentOf(folder);
        struct stat st {};
        if (::stat(up.constData(), &st) != 0 || st.st_dev != device)
            break;
        folder = up;
    }
    return folder;
}

// A volume's own Trash: the shared .Trash/<uid> when the volume offers a
// proper one (a sticky folder, not a link), else .Trash-<uid>.
std::optional<QByteArray> volumeTrash(const QByteArray& top, int& code)
{
    const QByteArray base = top == "/" ? QByteArray() : top;
    const QByteArray uid = QByteArray::number(::getuid());
    const QByteArray shared = base + "/.Trash";
    struct stat st {};
    if (::lstat(shared.constData(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX)) {
        const QByteArray own = shared + '/' + uid;
        if (ensureTrash(own, true) == 0)
            return own;
    }
    const QByteArray own = base + "/.Trash-" + uid;
    code = ensureTrash(own, true);
    if (code)
        return std::nullopt;
    return own;
}

// The n-th choice of a name in files/ (" n" before the extension), cut so
// its info record's name still fits, on a character boundary.
QByteArray choice(const QByteArray& name, int n)
{
    qsizetype dot = name.lastIndexOf('.');
    if (dot <= 0)
        dot = name.size();
    const QByteArray tail = (n > 1 ? ' ' + QByteArray::number(n) : QByteArray()) + name.mid(dot);
    const qsizetype room = kMaxNameBytes - kInfoSuffix.size() - tail.size();
    const QByteArray base = name.left(dot);
    return (room > 0 ? posix::cutBetweenCharacters(base, room) : base) + tail;
}

} // namespace

QByteArray FreedesktopTrash::infoRecord(const QByteArray& path, const QDateTime& deleted)
{
    return "[Trash Info]\nPath=" + path.toPercentEncoding("/") + "\nDeletionDate="
        + deleted.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toLatin1() + '\n';
}

std::optional<QString> FreedesktopTrash::moveToTrash(const QByteArray& given)
{
    QByteArray path = given;
    if (!path.startsWith('/')) {
        char cwd[4096];
        if (!::getcwd(cwd, sizeof cwd))
            return describe(errno, given);
        path = QByteArray(cwd) + '/' + path;
    }
    while (path.size() > 1 && path.endsWith('/'))
        path.chop(1);
    const QByteArray name = posix::nameOf(path);
    if (name.isEmpty() || name == "." || name == "..")
        return describe(EINVAL, given, QStringLiteral("Not a name that can go to the Trash"));

    struct stat entry {};
    struct stat parent {};
    if (::lstat(path.constData(), &entry) != 0)
        return describe(errno, path);
    if (::stat(parentOf(path).constData(), &parent) != 0)
        return describe(errno, path);
    if (entry.st_dev != parent.st_dev)
        return describe(EBUSY, path, QStringLiteral("A mount point cannot go to the Trash"));

    const QByteArray dataFolder = QFile::encodeName(dataHome());
    const QByteArray home = dataFolder + "/Trash";
    int code = ensureParents(dataFolder);
    if (!code)
        code = ensureTrash(home, false);
    if (code)
        return describe(code, home, QStringLiteral("The Trash folder cannot be made"));
    struct stat homeFiles {};
    if (::stat((home + "/files").constData(), &homeFiles) != 0)
        return describe(errno, home);

    QByteArray root = home;
    QByteArray recorded = path;
    if (homeFiles.st_dev != entry.st_dev) {
        const QByteArray top = topDirectory(path, entry.st_dev);
        const std::optional<QByteArray> volume = volumeTrash(top, code);
        if (!volume)
            return describe(code, top, QStringLiteral("The volume's Trash folder cannot be made"));
        root = *volume;
        // Paths in a volume's Trash are relative to the volume's top.
        recorded = path.mid(top == "/" ? 1 : top.size() + 1);
    }

    const QByteArray record = infoRecord(recorded, QDateTime::currentDateTime());
    for (int n = 1; n <= kMaxChoices; ++n) {
        const QByteArray chosen = choice(name, n);
        const QByteArray info = root + "/info/" + chosen + kInfoSuffix;
        const int fd = ::open(info.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return describe(errno, info);
        }
        const QByteArray target = root + "/files/" + chosen;
        struct stat taken {};
        if (::lstat(target.constData(), &taken) == 0) {
            ::close(fd);
            ::unlink(info.constData());
            continue;
        }
        const bool written = posix::writeAll(fd, record.constData(), record.size());
        const int writeError = errno;
        if (::close(fd) != 0 || !written) {
            const int failure = written ? errno : writeError;
            ::unlink(info.constData());
            return describe(failure, info);
        }
        code = renameNoReplace(path, target);
        if (code == 0)
            return std::nullopt;
        ::unlink(info.constData());
        if (code != EEXIST)
            return describe(code, path);
    }
    return describe(EEXIST, path, QStringLiteral("No free name in the Trash"));
}

} // namespace platform
