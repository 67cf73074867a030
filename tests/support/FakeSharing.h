#pragma once

#include "platform/DragSource.h"
#include "platform/OpenPanel.h"
#include "platform/Sharing.h"

#include <QMimeData>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

// Services a test chooses; records what was shared, opened and placed.
class FakeSharing : public platform::Sharing {
public:
    QList<Service> services() const override { return offered; }
    bool share(const QString& serviceId, const QList<QUrl>& files) override
    {
        shared.push_back({serviceId, files});
        return true;
    }
    bool openSendWindow(const QList<QUrl>& files) override
    {
        sendWindows.push_back(files);
        return sendWindowInstalled;
    }
    QSize desktopSize() const override { return desktop; }
    std::optional<QString> placeSendWindow(const QRect& frame) override
    {
        placed.push_back(frame);
        return placementError;
    }

    QList<Service> offered;
    std::vector<std::pair<QString, QList<QUrl>>> shared;
    std::vector<QList<QUrl>> sendWindows;
    bool sendWindowInstalled = true;
    QSize desktop{1512, 982};
    std::vector<QRect> placed;
    std::optional<QString> placementError;
};

// Keeps every drag's data instead of running a drag.
class FakeDragSource : public platform::DragSource {
public:
    void drag(QMimeData* data, const QImage&, QWidget*) override { drags.emplace_back(data); }
    std::vector<std::unique_ptr<QMimeData>> drags;
};

// Holds each request until the test answers it.
class FakeOpenPanel : public platform::OpenPanel {
public:
    void chooseFolder(std::function<void(std::optional<QString>)> completion) override
    {
        pending.push_back(std::move(completion));
    }
    // Answers the oldest request.
    void answer(std::optional<QString> folder)
    {
        auto completion = std::move(pending.front());
        pending.erase(pending.begin());
        completion(std::move(folder));
    }
    std::vector<std::function<void(std::optional<QString>)>> pending;
};
