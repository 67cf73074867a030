#pragma once

#include <QObject>
#include <QRegion>

class QWindow;

namespace platform {

// What the panel window asks of the desktop's window system, beyond what the
// toolkit offers: to stay out of the task bar, pager and window switcher and
// above other windows on every workspace; to take the pointer only where the
// panel is; to be cut to the panel's outline where nothing blends translucent
// windows; to have the desktop blur behind it; and to take the keyboard
// without becoming the active window. Regions are in the window's own points.
class WindowSystem : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Once, before the window is first shown (its native window exists).
    virtual void configure(QWindow* window) = 0;
    // Only this region takes pointer events; elsewhere they go to the windows below.
    virtual void setInputRegion(QWindow* window, const QRegion& region) = 0;
    // The window is cut to this region; an empty region removes the cut.
    virtual void setShape(QWindow* window, const QRegion& region) = 0;
    // A cut window takes the pointer only where it shows; over this region
    // beside the cut it takes it too, as if it reached there (empty: nowhere).
    virtual void setInputBesideShape(QWindow* window, const QRegion& region) = 0;
    // A compositor blends translucent windows with what lies below.
    virtual bool hasCompositor() const = 0;
    // The desktop can blur what lies behind a region of the window.
    virtual bool offersBlurBehind() const = 0;
    virtual void setBlurRegion(QWindow* window, const QRegion& region) = 0;
    // Key presses come to the window while it holds the keyboard; the window
    // that had the keyboard stays the active one and gets it back on release.
    virtual void takeKeyboard(QWindow* window) = 0;
    virtual void releaseKeyboard(QWindow* window) = 0;

Q_SIGNALS:
    // A compositor started or stopped.
    void compositorChanged();
};

} // namespace platform
