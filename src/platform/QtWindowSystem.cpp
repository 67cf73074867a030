#include "platform/QtWindowSystem.h"

#include <QWindow>

namespace platform {

void QtWindowSystem::setShape(QWindow* window, const QRegion& region)
{
    window->setMask(region);
}

void QtWindowSystem::takeKeyboard(QWindow* window)
{
    window->setKeyboardGrabEnabled(true);
}

void QtWindowSystem::releaseKeyboard(QWindow* window)
{
    window->setKeyboardGrabEnabled(false);
}

} // namespace platform
