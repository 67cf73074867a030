#pragma once

#include "platform/Workspace.h"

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

    // The program and arguments of a desktop entry's Exec value, with the
    // field codes removed; empty when the value does not parse.
    static QStringList execArguments(const QString& exec);
};

} // namespace platform
