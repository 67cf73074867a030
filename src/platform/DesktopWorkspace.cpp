#include "platform/DesktopWorkspace.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QIcon>
#include <QMimeDatabase>
#include <QProcess>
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
void openFolderFallback(const QString& folder)
{
    if (QFileInfo(folder).isDir())
        QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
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

void DesktopWorkspace::revealFiles(const QList<QUrl>& urls)
{
    QStringList uris;
    for (const QUrl& url : urls) {
        if (url.isLocalFile())
            uris << QString::fromUtf8(url.toEncoded());
    }
    if (uris.isEmpty())
        return;
    const QString folder = QFileInfo(urls.first().toLocalFile()).absolutePath();
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"), QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("ShowItems"));
    call << uris << QString();
    // Never waited for: a file manager that does not answer must not stall the panel.
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [folder](QDBusPendingCallWatcher* done) {
        if (done->isError())
            openFolderFallback(folder);
        done->deleteLater();
    });
}

QStringList DesktopWorkspace::iconNames(const QString& path, bool folder)
{
    if (folder)
        return {QStringLiteral("folder")};
    static const QMimeDatabase database;
    const QMimeType type = database.mimeTypeForFile(path, QMimeDatabase::MatchExtension);
    QStringList names{type.iconName(), type.genericIconName()};
    names << QStringLiteral("text-x-generic") << QStringLiteral("unknown");
    names.removeAll(QString());
    names.removeDuplicates();
    return names;
}

QImage DesktopWorkspace::iconForFile(const QString& path, bool folder, int side)
{
    // Without a desktop's own theme (a bare X session), the icons Debian installs with the panel.
    static const bool themed = [] {
        if (QIcon::fallbackThemeName().isEmpty() || QIcon::fallbackThemeName() == QLatin1String("hicolor"))
            QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));
        return true;
    }();
    Q_UNUSED(themed);
    const QStringList names = iconNames(path, folder);
    const QString key = names.first() + QLatin1Char('|') + QString::number(side);
    const auto cached = icons_.constFind(key);
    if (cached != icons_.constEnd())
        return *cached;
    QImage image;
    for (const QString& name : names) {
        const QIcon icon = QIcon::fromTheme(name);
        if (!icon.isNull()) {
            image = icon.pixmap(side, side).toImage();
            break;
        }
    }
    if (icons_.size() > 256)
        icons_.clear();
    icons_.insert(key, image);
    return image;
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
