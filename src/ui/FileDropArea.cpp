#include "ui/FileDropArea.h"

#include "platform/ItemProvider.h"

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
    if (const auto onTargeted = onTargeted_)
        onTargeted(targeted);
}

void FileDropArea::dragEnterEvent(QGraphicsSceneDragDropEvent* event)
{
    accepted_ = event->mimeData() && platform::ItemProvider::offersFileUrls(*event->mimeData());
    if (!accepted_) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    setTargeted(true);
}

void FileDropArea::dragMoveEvent(QGraphicsSceneDragDropEvent* event)
{
    if (accepted_)
        event->acceptProposedAction();
    else
        event->ignore();
}

void FileDropArea::dragLeaveEvent(QGraphicsSceneDragDropEvent*)
{
    accepted_ = false;
    setTargeted(false);
}

void FileDropArea::dropEvent(QGraphicsSceneDragDropEvent* event)
{
    setTargeted(false);
    if (!std::exchange(accepted_, false) || !event->mimeData()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    const Providers providers = platform::ItemProvider::fileUrlProviders(*event->mimeData());
    if (const auto onDrop = onDrop_)
        onDrop(providers);
}

} // namespace ui
