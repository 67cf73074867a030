/*
 * Accepts drags of local files as copies and reports hover and drop through two optional
 * callbacks. dragEnterEvent judges the drag once and stores the verdict in accepted_,
 * dragMoveEvent reuses it, and dragLeaveEvent or dropEvent clear it. A drop is answered only after
 * the dragged files' providers have been read, and an empty result refuses it.
 */
#include "ui/FileDropArea.h"

#include "platform/ItemProvider.h"
#include "platform/Log.h"

#include <QGraphicsSceneDragDropEvent>
#include <QMimeData>

#include <utility>

namespace ui {

FileDropArea::FileDropArea(Qt::Alignment alignment, QGraphicsItem* parent) : ZStack(alignment, parent)
{
    setAcceptDrops(true);
}

void FileDropArea::setTargeted(bool targeted)
{
    if (targeted_ == targeted)
        return;
    targeted_ = targeted;
    // Copied before the call, so a callback that replaces itself still runs to the end.
    if (const auto onTargeted = onTargeted_)
        onTargeted(targeted);
}

namespace {

// Only a copy: a source told Move deletes its file once the box has its own.
bool allowsCopy(const QGraphicsSceneDragDropEvent& event)
{
    return event.possibleActions() & Qt::CopyAction;
}

void answerCopy(QGraphicsSceneDragDropEvent* event)
{
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

} // namespace

void FileDropArea::dragEnterEvent(QGraphicsSceneDragDropEvent* event)
{
    // A drag without mime data or file URLs is refused here, and accepted_ stays false for its
    // moves and drop.
    accepted_ = allowsCopy(*event) && event->mimeData() && platform::ItemProvider::offersFileUrls(*event->mimeData());
    if (!accepted_) {
        event->ignore();
        return;
    }
    answerCopy(event);
    setTargeted(true);
}

void FileDropArea::dragMoveEvent(QGraphicsSceneDragDropEvent* event)
{
    // The offered actions are checked on every move, so a drag that stops allowing copies is
    // refused from then on.
    if (accepted_ && allowsCopy(*event))
        answerCopy(event);
    else
        event->ignore();
}

void FileDropArea::dragLeaveEvent(QGraphicsSceneDragDropEvent*)
{
    // Cleared so that a later drop without a fresh enter is refused.
    accepted_ = false;
    setTargeted(false);
}

void FileDropArea::dropEvent(QGraphicsSceneDragDropEvent* event)
{
    setTargeted(false);
    // std::exchange resets accepted_ on every path, so a stale verdict never carries over to the
    // next drag.
    if (!std::exchange(accepted_, false) || !allowsCopy(*event) || !event->mimeData()) {
        event->ignore();
        return;
    }
    // The files are read from the source now; one that has quit answers nothing.
    const Providers providers = platform::ItemProvider::fileUrlProviders(*event->mimeData());
    if (providers.isEmpty()) {
        platform::log(QStringLiteral("Drop: the dragged files could not be read from their source; nothing was filed"));
        event->ignore();
        return;
    }
    answerCopy(event);
    // The drop is answered Copy before the callback runs, and the callback gets the providers
    // before any file has loaded.
    if (const auto onDrop = onDrop_)
        onDrop(providers);
}

} // namespace ui
