#include "platform/QtDragSource.h"

#include <QDrag>
#include <QGuiApplication>
#include <QMimeData>
#include <QPixmap>
#include <QWidget>

namespace platform {

void QtDragSource::drag(QMimeData* data, const QImage& image, QWidget* source)
{
    // A drag whose button is already up would stick to the pointer until the next click.
    if (!source || !(QGuiApplication::mouseButtons() & Qt::LeftButton)) {
        delete data;
        return;
    }
    // Qt owns the drag object and deletes it when the drag is over.
    auto* drag = new QDrag(source);
    drag->setMimeData(data);
    if (!image.isNull()) {
        drag->setPixmap(QPixmap::fromImage(image));
        drag->setHotSpot(QPoint(image.width() / 2, image.height() / 2));
    }
    // Runs the drag in a nested event loop: the panel keeps drawing meanwhile.
    drag->exec(Qt::CopyAction, Qt::CopyAction);
}

} // namespace platform
