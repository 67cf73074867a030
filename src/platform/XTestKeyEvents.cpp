/*
 * Sends Control and V presses and releases through XTest over an Xlib connection opened on first
 * use and closed on destruction. connect probes once and remembers the outcome.
 */
#include "platform/XTestKeyEvents.h"

#include <QtGlobal>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace platform {

namespace {
// Where V sits on a US keyboard, in the X keycodes of the evdev driver.
constexpr unsigned kPhysicalV = 55;
} // namespace

XTestKeyEvents::~XTestKeyEvents()
{
    if (display_)
        XCloseDisplay(display_);
}

bool XTestKeyEvents::connect()
{
    // The first outcome sticks: a display that failed to open or lacked XTest is never retried,
    // and post keeps returning false.
    if (tried_)
        return hasXTest_;
    tried_ = true;
    if (displayName_.isEmpty() && qEnvironmentVariableIsEmpty("DISPLAY"))
        return false;
    // An explicit name overrides DISPLAY; an empty one lets Xlib read DISPLAY itself.
    display_ = XOpenDisplay(displayName_.isEmpty() ? nullptr : displayName_.constData());
    if (!display_)
        return false;
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    hasXTest_ = XTestQueryExtension(display_, &eventBase, &errorBase, &major, &minor);
    return hasXTest_;
}

bool XTestKeyEvents::post(Key key, bool down)
{
    if (!connect())
        return false;
    KeyCode code = 0;
    if (key == Key::control) {
        code = XKeysymToKeycode(display_, XK_Control_L);
    } else {
        code = XKeysymToKeycode(display_, XK_v);
        // A layout with no keysym v falls back to keycode 55, whatever that key types in the
        // active layout.
        if (code == 0)
            code = static_cast<KeyCode>(kPhysicalV);
    }
    if (code == 0)
        return false;
    XTestFakeKeyEvent(display_, code, down ? True : False, CurrentTime);
    XFlush(display_);
    return true;
}

} // namespace platform
