#pragma once

#include "platform/WindowSystem.h"

#include <QPointer>
#include <QWindow>

// Records what the window asked of the desktop; a test decides whether a
// compositor runs and whether blur is offered.
class FakeWindowSystem : public platform::WindowSystem {
    Q_OBJECT
public:
    void configure(QWindow* window) override { configured = window; }
    void setInputRegion(QWindow*, const QRegion& region) override
    {
        inputRegion = region;
        ++inputRegionUpdates;
    }
    void setShape(QWindow*, const QRegion& region) override { shape = region; }
    void setInputBesideShape(QWindow*, const QRegion& region) override { inputBesideShape = region; }
    bool hasCompositor() const override { return compositor; }
    bool offersBlurBehind() const override { return blur; }
    void setBlurRegion(QWindow*, const QRegion& region) override { blurRegion = region; }
    void takeKeyboard(QWindow*) override { holdsKeyboard = true; }
    void releaseKeyboard(QWindow*) override { holdsKeyboard = false; }

    void setCompositor(bool running)
    {
        compositor = running;
        Q_EMIT compositorChanged();
    }

    // Whether a pointer event at this window point reaches the window: as on
    // X11, a cut also cuts the input region, and the region beside the cut
    // takes the pointer on its own.
    bool takesPointer(QPoint at) const
    {
        const QRegion input = shape.isEmpty() ? inputRegion : inputRegion.intersected(shape);
        return input.contains(at) || (!shape.isEmpty() && inputBesideShape.contains(at));
    }

    QPointer<QWindow> configured;
    QRegion inputRegion;
    int inputRegionUpdates = 0;
    QRegion shape;
    QRegion inputBesideShape;
    QRegion blurRegion;
    bool compositor = true;
    bool blur = false;
    bool holdsKeyboard = false;
};
