#pragma once

#include "platform/DragSource.h"

namespace platform {

// Drags through QDrag: the desktop's drag protocol (XDND on X11).
class QtDragSource : public DragSource {
public:
    void drag(QMimeData* data, const QImage& image, QWidget* source) override;
};

} // namespace platform
