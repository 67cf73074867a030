#pragma once

#include "ui/View.h"

class MediaManager;
class HardwareMonitor;

// The full music player tab.
class NowPlayingView : public ui::View {
    Q_OBJECT
public:
    NowPlayingView(MediaManager& mediaManager, HardwareMonitor& hardwareMonitor, QGraphicsItem* parent = nullptr);

private:
    MediaManager& mediaManager_;
    HardwareMonitor& hardwareMonitor_;
};
