#include "platform/DesktopWorkspace.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QFile>
#include <QStandardPaths>

namespace platform {

namespace {
// The desktop entries that play a named role, most common desktops first.
const QHash<QString, QStringList>& applicationEntries()
{
    static const QHash<QString, QStringList> entries{
        {QStringLiteral("System Settings"),
            {QStringLiteral("org.gnome.Settings.desktop"), QStringLiteral("gnome-control-center.desktop"),
                QStringLiteral("systemsettings.desktop"), QStringLiteral("kdesystemsettings.desktop"),
                QStringLiteral("xfce-settings-manager.desktop"), QStringLiteral("cinnamon-settings.desktop"),
                QStringLiteral("mate-control-center.desktop"), QStringLiteral("lxqt-config.desktop")}},
    };
    return entries;
}

// The Exec value of the entry's main group, with the string escapes undone;
// empty for a hidden entry.
QString execOf(const QString& entryPath)
{
    QFile file(entryPath);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QString exec;
    bool inMainGroup = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inMainGroup = line == QLatin1String("[Desktop Entry]");
        } else if (inMainGroup && line == QLatin1String("Hidden=true")) {
            return {};
        } else if (inMainGroup && line.startsWith(QLatin1String("Exec="))) {
            exec = line.mid(5);
        }
    }
    QString out;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        if (exec.at(i) != QLatin1Char('\\') || i + 1 == exec.size()) {
            out += exec.at(i);
            continue;
        }
        const QChar next = exec.at(++i);
        out += next == QLatin1Char('s') ? QLatin1Char(' ') : next == QLatin1Char('t') ? QLatin1Char('\t') : next;
    }
    return out;
}
} // namespace

bool DesktopWorkspace::openUrl(const QUrl& url)
{
    return url.isValid() && QDesktopServices::openUrl(url);
}

bool DesktopWorkspace::openFolderViewer(const QString& path)
{
    return QFileInfo(path).isDir() && QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

bool DesktopWorkspace::openApplication(const QString& name)
{
    for (const QString& id : applicationEntries().value(name)) {
        const QString path = QStandardPaths::locate(QStandardPaths::ApplicationsLocation, id);
        if (path.isEmpty())
            continue;
        QStringList arguments = execArguments(execOf(path));
        if (arguments.isEmpty() || QStandardPaths::findExecutable(arguments.first()).isEmpty())
            continue;
        const QString program = arguments.takeFirst();
        // Started directly, never through a shell.
        if (QProcess::startDetached(program, arguments))
            return true;
    }
    return false;
}

QString DesktopWorkspace::applicationsFolder() const
{
    const QStringList folders = QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation);
    for (auto it = folders.crbegin(); it != folders.crend(); ++it) {
        if (QFileInfo(*it).isDir())
            return *it;
    }
    return folders.value(0);
}

QStringList DesktopWorkspace::execArguments(const QString& exec)
{
    QStringList arguments;
    QString current;
    bool quoted = false;
    bool started = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar ch = exec.at(i);
        if (quoted) {
            if (ch == QLatin1Char('\\') && i + 1 < exec.size()) {
                current += exec.at(++i);
            } else if (ch == QLatin1Char('"')) {
                quoted = false;
            } else {
                current += ch;
            }
        } else if (ch == QLatin1Char('"')) {
            quoted = true;
            started = true;
        } else if (ch.isSpace()) {
            if (started)
                arguments << current;
            current.clear();
            started = false;
        } else if (ch == QLatin1Char('%') && i + 1 < exec.size()) {
            // Field codes stand for files and names we never pass; "%%" is a percent sign.
            if (exec.at(++i) == QLatin1Char('%')) {
                current += QLatin1Char('%');
                started = true;
            }
        } else {
            current += ch;
            started = true;
        }
    }
    if (quoted)
        return {};
    if (started)
        arguments << current;
    return arguments;
}

} // namespace platform
