#include "media/NowPlayingView.h"

NowPlayingView::NowPlayingView(MediaManager& mediaManager, HardwareMonitor& hardwareMonitor, QGraphicsItem* parent)
    : ui::View(parent), mediaManager_(mediaManager), hardwareMonitor_(hardwareMonitor)
{
    setObjectName(QStringLiteral("NowPlayingView"));
    Q_UNUSED(mediaManager_);
    Q_UNUSED(hardwareMonitor_);
}
