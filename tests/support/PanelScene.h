#pragma once

#include "FakeScheduler.h"
#include "TestPlatform.h"

#include "panel/NotchBody.h"
#include "panel/NotchView.h"

#include <QGraphicsScene>
#include <QImage>
#include <QPainter>

// The root view with its services and body in a scene of the window's size,
// settled in virtual time: what the panel window shows, without a window.
struct PanelScene {
    QGraphicsScene scene{0, 0, 1000, 800};
    NotchView* root = new NotchView;
    NotchBody* body = nullptr;

    PanelScene()
    {
        scene.addItem(root);
        root->setGeometry(0, 0, 1000, 800);
        root->installServices();
        body = new NotchBody(*root);
        testenv::scheduler().runPending();
    }

    // The first shown view of the type in the scene (the open tab's, say).
    template <class T>
    T* shown() const
    {
        for (QGraphicsItem* item : scene.items()) {
            if (auto* view = dynamic_cast<T*>(item); view && view->isVisible())
                return view;
        }
        return nullptr;
    }

    // Draws the scene's top into the image as the window would.
    void render(QImage& image)
    {
        QPainter p(&image);
        p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
        scene.render(&p, QRectF(0, 0, image.width(), image.height()), QRectF(0, 0, image.width(), image.height()));
    }
};
