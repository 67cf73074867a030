#pragma once

#include <QImage>

class QMimeData;
class QWidget;

namespace platform {

// Drags out of the panel, to file managers and other applications.
class DragSource {
public:
    virtual ~DragSource() = default;
    // Starts a copy drag of the data (taking it over) from the widget the
    // pointer is pressed in, with the image under the pointer.
    virtual void drag(QMimeData* data, const QImage& image, QWidget* source) = 0;
};

} // namespace platform
