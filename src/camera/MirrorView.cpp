#include "camera/MirrorView.h"

MirrorView::MirrorView(CameraManager& cameraManager, QGraphicsItem* parent) : ui::View(parent), cameraManager_(cameraManager)
{
    setObjectName(QStringLiteral("MirrorView"));
    Q_UNUSED(cameraManager_);
}
