#include "box/ClipboardMonitor.h"

#include "platform/Pasteboard.h"
#include "platform/Platform.h"

ClipboardMonitor::ClipboardMonitor() : pasteboard_(platform::shared<platform::Pasteboard>())
{
    lastChangeCount_ = pasteboard_->changeCount();
    startMonitoring();
}

ClipboardMonitor::~ClipboardMonitor()
{
    if (timer_)
        timer_->cancel();
}

void ClipboardMonitor::startMonitoring()
{
    if (timer_)
        timer_->cancel();
    timer_ = platform::get<platform::Scheduler>().every(0.5, [this] { checkForChanges(); });
}

void ClipboardMonitor::checkForChanges()
{
    if (pasteboard_->changeCount() == lastChangeCount_)
        return;
    lastChangeCount_ = pasteboard_->changeCount();
    Q_EMIT onCopy();
}
