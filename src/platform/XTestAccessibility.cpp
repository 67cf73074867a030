/*
 * Reports the process as trusted when the display in DISPLAY opens and offers XTest, using a
 * short-lived Xlib connection closed before returning.
 */
#include "platform/XTestAccessibility.h"

#include <QtGlobal>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace platform {

bool XTestAccessibility::isProcessTrusted() const
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return false;
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    const bool available = XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor);
    XCloseDisplay(display);
    return available;
}

} // namespace platform
