#pragma once

#include <QApplication>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QGraphicsView>

namespace testenv {

// A shown view over a scene, so items get real mouse, wheel and key events.
struct Stage {
    QGraphicsScene scene;
    QGraphicsView view{&scene};

    explicit Stage(QSize size = {400, 200}) : scene(0, 0, size.width(), size.height())
    {
        view.setFrameStyle(0);
        view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.resize(size);
        view.show();
        QEvent activate(QEvent::WindowActivate);
        QApplication::sendEvent(&scene, &activate);
    }
    // Where a point of the item lies in the view's viewport.
    QPoint at(QGraphicsItem* item, QPointF local) const { return view.mapFromScene(item->mapToScene(local)); }
};

} // namespace testenv
