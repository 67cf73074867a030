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

    QPointer<QWindow> configured;
    QRegion inputRegion;
    int inputRegionUpdates = 0;
    QRegion shape;
    QRegion blurRegion;
    bool compositor = true;
    bool blur = false;
    bool holdsKeyboard = false;
};
