#pragma once

#include "ui/View.h"

class CameraManager;

// The live camera preview.
class MirrorView : public ui::View {
    Q_OBJECT
public:
    explicit MirrorView(CameraManager& cameraManager, QGraphicsItem* parent = nullptr);

private:
    CameraManager& cameraManager_;
};
