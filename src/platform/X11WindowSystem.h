#pragma once

#include "platform/WindowSystem.h"

#include <QAbstractNativeEventFilter>
#include <QHash>

#include <cstdint>

struct xcb_connection_t;

namespace platform {

// The window system on X11, spoken to through xcb: EWMH hints for the dock
// window, the SHAPE extension for the input region and the outline cut, the
// compositing manager's selection (watched through XFixes), KWin's
// blur-behind property, and a keyboard grab for the keyboard: the input focus
// and the window manager's active window stay where they are, so the panel
// never activates and the keys go back where they were on release.
class X11WindowSystem : public WindowSystem, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    explicit X11WindowSystem(xcb_connection_t* connection);
    ~X11WindowSystem() override;

    // The connection of the running application, or null when it is not on X11.
    static xcb_connection_t* applicationConnection();

    void configure(QWindow* window) override;
    void setInputRegion(QWindow* window, const QRegion& region) override;
    void setShape(QWindow* window, const QRegion& region) override;
    void setInputBesideShape(QWindow* window, const QRegion& region) override;
    bool hasCompositor() const override { return compositor_; }
    bool offersBlurBehind() const override { return blurBehind_; }
    void setBlurRegion(QWindow* window, const QRegion& region) override;
    void takeKeyboard(QWindow* window) override;
    void releaseKeyboard(QWindow* window) override;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    uint32_t atom(const char* name);
    bool queryCompositor();
    bool queryBlurBehind();
    void setShapeRegion(QWindow* window, int kind, const QRegion& region);
    void placeCatcher();
    bool catchesPointer() const { return catcher_ != 0 && !besideShape_.isEmpty(); }
    // Each takes an xcb event and answers whether it is used up.
    bool filterCatcherEvent(void* message);
    bool filterPanelCrossing(void* message);
    bool crossing(bool enter, bool onCatcher, int rootX, int rootY);

    xcb_connection_t* connection_;
    uint32_t root_ = 0;
    int screenNumber_ = 0;
    bool hasShape_ = false;
    int xfixesEvent_ = -1;
    bool compositor_ = false;
    bool blurBehind_ = false;
    QHash<QByteArray, uint32_t> atoms_;
    int xinputOpcode_ = -1;

    // A cut window gets no pointer events outside the cut, whatever its input
    // region says, and its children are cut with it: an input-only window of
    // our own over the region beside the cut (the "catcher") takes them there
    // and hands them to the window. The pointer moving between the two stays
    // inside the one panel, so those crossings are not reported.
    QWindow* window_ = nullptr;
    uint32_t catcher_ = 0;
    bool catcherMapped_ = false;
    QRegion shape_;       // the cut, in native pixels of the window
    QRegion besideShape_; // the catcher's region, the same
    QPoint origin_;       // the window's origin on the root, native pixels
    bool pointerInside_ = false;
};

} // namespace platform
