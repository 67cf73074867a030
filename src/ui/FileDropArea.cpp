#include "ui/FileDropArea.h"

#include "platform/ItemProvider.h"

#include <QGraphicsSceneDragDropEvent>
#include <QMimeData>

namespace ui {

namespace {
bool offersFiles(const QGraphicsSceneDragDropEvent* event)
{
    return event->mimeData() && platform::ItemProvider::offersFileUrls(*event->mimeData());
}
} // namespace

FileDropArea::FileDropArea(QGraphicsItem* parent) : View(parent)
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
    if (!offersFiles(event)) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    setTargeted(true);
}

void FileDropArea::dragMoveEvent(QGraphicsSceneDragDropEvent* event)
{
    if (!offersFiles(event)) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void FileDropArea::dragLeaveEvent(QGraphicsSceneDragDropEvent*)
{
    setTargeted(false);
}

void FileDropArea::dropEvent(QGraphicsSceneDragDropEvent* event)
{
    setTargeted(false);
    if (!offersFiles(event)) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    const Providers providers = platform::ItemProvider::fileUrlProviders(*event->mimeData());
    if (const auto onDrop = onDrop_)
        onDrop(providers);
}

} // namespace ui
