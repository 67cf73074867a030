#pragma once

#include "platform/Workspace.h"

#include <QHash>
#include <QStringList>

namespace platform {

// Opens through the desktop's default handlers (xdg-open by way of
// QDesktopServices) and starts applications from their desktop entries.
class DesktopWorkspace : public Workspace {
public:
    bool openUrl(const QUrl& url) override;
    bool openFolderViewer(const QString& path) override;
    bool openApplication(const QString& name) override;
    QString applicationsFolder() const override;
    // Through the file manager's org.freedesktop.FileManager1 service where
    // one answers, else by opening the folder of the first file.
    void revealFiles(const QList<QUrl>& urls) override;
    QImage iconForFile(const QString& path, bool folder, int side) override;

    // The icon theme names for a file, most specific first.
    static QStringList iconNames(const QString& path, bool folder);

    // The program and arguments of a desktop entry's Exec value, with the
    // field codes removed; empty when the value does not parse.
    static QStringList execArguments(const QString& exec);

private:
    QHash<QString, QImage> icons_;
};

} // namespace platform
