#pragma once

#include "FakeCapture.h"
#include "platform/Accessibility.h"
#include "platform/Responder.h"
#include "platform/Workspace.h"

#include <QColor>
#include <QStringList>

#include <vector>

// Records the actions sent to the focused field; `handled` says whether one takes them.
class FakeResponder : public platform::Responder {
public:
    bool sendAction(const QString& action) override
    {
        sent << action;
        return handled;
    }
    bool handled = true;
    QStringList sent;
};

class FakeAccessibility : public platform::Accessibility {
public:
    bool isProcessTrusted() const override { return trusted; }
    bool trusted = true;
};

// Records what was opened, as "url:...", "folder:..." and "app:...".
class FakeWorkspace : public platform::Workspace {
public:
    bool openUrl(const QUrl& url) override { return record(QStringLiteral("url:") + url.toString(QUrl::FullyEncoded)); }
    bool openFolderViewer(const QString& path) override { return record(QStringLiteral("folder:") + path); }
    bool openApplication(const QString& name) override { return record(QStringLiteral("app:") + name); }
    QString applicationsFolder() const override { return QStringLiteral("/usr/share/applications"); }
    void revealFiles(const QList<QUrl>& urls) override
    {
        QStringList paths;
        for (const QUrl& url : urls)
            paths << url.toLocalFile();
        record(QStringLiteral("reveal:") + paths.join(QLatin1Char('|')));
    }
    // A plain grey square, so a drawn icon shows in a rendered row.
    QImage iconForFile(const QString&, bool, int side) override
    {
        QImage icon(side, side, QImage::Format_ARGB32_Premultiplied);
        icon.fill(QColor(128, 128, 128));
        return icon;
    }

    bool canOpen = true;
    QStringList opened;

private:
    bool record(const QString& what)
    {
        opened << what;
        return canOpen;
    }
};
