#include "box/ClipboardMonitor.h"

#include "box/PasteboardPoll.h"
#include "platform/Pasteboard.h"
#include "platform/Platform.h"

ClipboardMonitor::ClipboardMonitor() : pasteboard_(platform::shared<platform::Pasteboard>())
{
    lastChangeCount_ = pasteboard_->changeCount();
    startMonitoring();
}

ClipboardMonitor::~ClipboardMonitor() = default;

void ClipboardMonitor::startMonitoring()
{
    poll_.reset();
    poll_ = std::make_unique<PasteboardPoll>(pasteboard_, 0.5, [this] {
        checkForChanges();
        return true;
    });
}

void ClipboardMonitor::checkForChanges()
{
    if (pasteboard_->changeCount() == lastChangeCount_)
        return;
    lastChangeCount_ = pasteboard_->changeCount();
    Q_EMIT onCopy();
}
