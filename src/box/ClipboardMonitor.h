#pragma once

#include <QObject>

#include <memory>

class PasteboardPoll;
namespace platform {
class Pasteboard;
}

// Signals every change of the general pasteboard seen by a 0.5-second poll.
// What was already there at construction never signals.
class ClipboardMonitor : public QObject {
    Q_OBJECT
public:
    ClipboardMonitor();
    ~ClipboardMonitor() override;

    void startMonitoring();

Q_SIGNALS:
    // One event per observed change; several changes between two polls count once.
    void onCopy();

private:
    void checkForChanges();

    std::unique_ptr<PasteboardPoll> poll_;
    std::shared_ptr<platform::Pasteboard> pasteboard_;
    int lastChangeCount_ = 0;
};
