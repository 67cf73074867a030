/*
 * Manages a desktop autostart entry for the application: registerApp writes a desktop file that
 * runs the executable at login, unregisterApp deletes it, and status reads it back. The entry
 * lives in the given folder, or the autostart folder under configHome, under a fixed file name.
 * Reads go through readEntry, which caps the size and moves aside anything not a regular file or
 * too large, so status and registerApp meet only plain small files there.
 */
#include "platform/XdgAutostart.h"

#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/PosixPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace platform {

XdgAutostart::XdgAutostart(QString folder, QString executable)
    : folder_(std::move(folder)), executable_(std::move(executable))
{
}

QString XdgAutostart::entryPath() const
{
    // Empty folder or executable values fall back to the defaults at each call, not at
    // construction.
    const QString folder = folder_.isEmpty() ? configHome() + QStringLiteral("/autostart") : folder_;
    return folder + QStringLiteral("/zorim.desktop");
}

QString XdgAutostart::executable() const
{
    return executable_.isEmpty() ? QCoreApplication::applicationFilePath() : executable_;
}

// Escapes in two layers: Exec quoting, then string-value escapes. /opt/a$b becomes "/opt/a\$b"
// after quoting, and "/opt/a\\$b" in the file once the backslash is doubled.
QString XdgAutostart::execValue(const QString& program)
{
    // Quoting rule first: inside double quotes, ", `, $ and \ take a backslash.
    QString quoted = QStringLiteral("\"");
    for (const QChar c : program) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    quoted += QLatin1Char('"');
    // A literal % would start a field code.
    quoted.replace(QLatin1Char('%'), QStringLiteral("%%"));
    // Then the string-value escapes, which readers undo before unquoting.
    QString value;
    for (const QChar c : quoted) {
        // Only the backslash and control characters are escaped here; quotes were handled in the
        // first layer.
        if (c == QLatin1Char('\\'))
            value += QStringLiteral("\\\\");
        else if (c == QLatin1Char('\n'))
            value += QStringLiteral("\\n");
        else if (c == QLatin1Char('\t'))
            value += QStringLiteral("\\t");
        else if (c == QLatin1Char('\r'))
            value += QStringLiteral("\\r");
        else
            value += c;
    }
    return value;
}

std::optional<QByteArray> XdgAutostart::readEntry() const
{
    using Status = posix::SmallFile::Status;
    const QString path = entryPath();
    const posix::SmallFile file = posix::readSmallFile(QFile::encodeName(path), kMaxEntryBytes);
    // A missing or unreadable file both give nullopt; only a read failure is logged.
    switch (file.status) {
    case Status::ok:
        return file.data;
    case Status::missing:
        return std::nullopt;
    case Status::failed:
        log(QStringLiteral("Autostart: Could not read %1 (%2)").arg(path, file.reason));
        return std::nullopt;
    case Status::notRegular:
    case Status::tooLarge:
        // Non-regular and oversized files fall through to be moved aside.
        break;
    }
    // Not an entry any session would start; kept, but out of the way.
    const QString reason = file.status == Status::notRegular ? file.reason + QStringLiteral(", not a file") : file.reason;
    // If the move fails, the file stays in place and is only logged; either way there is no entry.
    if (const std::optional<QByteArray> aside = posix::moveAside(QFile::encodeName(path)))
        log(QStringLiteral("Autostart: Could not read %1 (%2); moved it aside to %3").arg(path, reason, QFile::decodeName(*aside)));
    else
        log(QStringLiteral("Autostart: Could not read %1 (%2) nor move it aside").arg(path, reason));
    return std::nullopt;
}

LoginItems::Status XdgAutostart::status() const
{
    if (executable().isEmpty())
        return Status::notFound;
    const std::optional<QByteArray> entry = readEntry();
    if (!entry)
        return Status::notRegistered;
    // An entry counts as enabled unless its [Desktop Entry] group sets Hidden=true or
    // X-GNOME-Autostart-enabled=false; keys under other group headers are ignored, so Hidden=true
    // under [Desktop Action x] still reports enabled.
    bool inEntryGroup = false;
    for (const QByteArray& raw : entry->split('\n')) {
        // Trimming each line drops indentation and the carriage return of CRLF endings.
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inEntryGroup = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (!inEntryGroup)
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        const QString key = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1).trimmed();
        if (key == QLatin1String("Hidden") && value == QLatin1String("true"))
            return Status::notRegistered;
        if (key == QLatin1String("X-GNOME-Autostart-enabled") && value == QLatin1String("false"))
            return Status::notRegistered;
    }
    return Status::enabled;
}

std::optional<QString> XdgAutostart::registerApp()
{
    const QString program = executable();
    if (program.isEmpty())
        return QStringLiteral("The application's executable could not be found.");
    const QString path = entryPath();
    const QString folder = QFileInfo(path).absolutePath();
    // What stands in the entry's place is looked at first: the new entry must
    // not be written through a link into a device.
    readEntry();
    // mkpath succeeds when the folder already exists.
    if (!QDir().mkpath(folder))
        return QStringLiteral("Could not create the folder %1.").arg(folder);
    // QSaveFile writes a temporary file and renames it over the entry on commit, so a failed write
    // leaves any previous entry intact.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QStringLiteral("Could not write %1: %2").arg(path, file.errorString());
    const QString entry = QStringLiteral("[Desktop Entry]\n"
                                         "Type=Application\n"
                                         "Name=ZORIM\n"
                                         "Exec=%1\n"
                                         "Terminal=false\n"
                                         "X-GNOME-Autostart-enabled=true\n")
                              .arg(execValue(program));
    file.write(entry.toUtf8());
    // A failed write makes commit fail too, so that error is reported here.
    if (!file.commit())
        return QStringLiteral("Could not write %1: %2").arg(path, file.errorString());
    return std::nullopt;
}

std::optional<QString> XdgAutostart::unregisterApp()
{
    QFile file(entryPath());
    // A missing entry counts as success, so unregistering twice returns nullopt both times.
    if (!file.exists())
        return std::nullopt;
    if (!file.remove())
        return QStringLiteral("Could not remove %1: %2").arg(file.fileName(), file.errorString());
    return std::nullopt;
}

} // namespace platform
