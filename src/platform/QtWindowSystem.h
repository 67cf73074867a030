#pragma once

#include "platform/WindowSystem.h"

namespace platform {

// Where the desktop is not X11 (a virtual screen, or a session the toolkit
// speaks to on its own): translucency is taken for granted and the window
// gets only what the toolkit itself offers.
class QtWindowSystem : public WindowSystem {
    Q_OBJECT
public:
    void configure(QWindow*) override {}
    void setInputRegion(QWindow*, const QRegion&) override {}
    void setShape(QWindow* window, const QRegion& region) override;
    void setInputBesideShape(QWindow*, const QRegion&) override {}
    bool hasCompositor() const override { return true; }
    bool offersBlurBehind() const override { return false; }
    void setBlurRegion(QWindow*, const QRegion&) override {}
    void takeKeyboard(QWindow* window) override;
    void releaseKeyboard(QWindow* window) override;
};

} // namespace platform
