#pragma once

#include "platform/Accessibility.h"
#include "platform/Capture.h"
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
    QImage iconForFile(const QString&, int side) override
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

// Devices and decisions that a test sets; access requests wait for answer().
class FakeCapture : public platform::Capture {
public:
    Authorization authorizationStatus(Media media) const override
    {
        return media == Media::video ? videoAccess : audioAccess;
    }
    void requestAccess(Media media, std::function<void(bool)> completion) override
    {
        requests.push_back({media, std::move(completion)});
    }
    InputOutcome addCameraInput() override { return add(hasCamera, cameraInputs); }
    InputOutcome addMicrophoneInput() override { return add(hasMicrophone, microphoneInputs); }
    void startRunning() override
    {
        running = true;
        ++starts;
    }
    void stopRunning() override
    {
        running = false;
        ++stops;
    }
    bool isRunning() const override { return running; }

    // Answers the oldest pending request.
    void answer(bool granted)
    {
        auto request = std::move(requests.front());
        requests.erase(requests.begin());
        request.second(granted);
    }

    Authorization videoAccess = Authorization::authorized;
    Authorization audioAccess = Authorization::authorized;
    bool hasCamera = true;
    bool hasMicrophone = true;
    std::optional<QString> inputError;
    std::vector<std::pair<Media, std::function<void(bool)>>> requests;
    int cameraInputs = 0;
    int microphoneInputs = 0;
    bool running = false;
    int starts = 0;
    int stops = 0;

private:
    InputOutcome add(bool present, int& count)
    {
        InputOutcome outcome;
        outcome.deviceFound = present;
        if (!present)
            return outcome;
        if (inputError) {
            outcome.error = inputError;
            return outcome;
        }
        outcome.added = ++count == 1;
        return outcome;
    }
};
