#include "platform/QtWindowSystem.h"

#include <QWindow>

namespace platform {

void QtWindowSystem::setShape(QWindow* window, const QRegion& region)
{
    window->setMask(region);
}

void QtWindowSystem::takeFocus(QWindow* window)
{
    window->requestActivate();
}

} // namespace platform
