#pragma once

#include <QImage>
#include <QList>
#include <QString>
#include <QUrl>

namespace platform {

// The desktop's workspace: opening addresses, folders and applications with
// the user's default handlers. The results only say whether a handler was
// started, never what it did.
class Workspace {
public:
    virtual ~Workspace() = default;

    virtual bool openUrl(const QUrl& url) = 0;
    // A file manager window showing the folder.
    virtual bool openFolderViewer(const QString& path) = 0;
    // The desktop's own application of that role ("System Settings"); false
    // when the desktop has none.
    virtual bool openApplication(const QString& name) = 0;
    // The folder that lists the installed applications.
    virtual QString applicationsFolder() const = 0;
    // A file manager window with the files selected. Returns at once.
    virtual void revealFiles(const QList<QUrl>& urls) = 0;
    // The desktop's icon for the file, chosen by its name and the kind the
    // caller knows (the file is never looked at: it may lie on a share that
    // does not answer), square, side pixels wide.
    virtual QImage iconForFile(const QString& path, bool folder, int side) = 0;
};

} // namespace platform
