#pragma once

#include <QList>
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QString>

namespace platform {

// The attached displays. Frames are in the desktop's coordinates: points,
// origin at the top left of the virtual desktop, y growing downward.
class Screens : public QObject {
    Q_OBJECT
public:
    struct Screen {
        Screen(QString name = {}, QRectF frame = {}, bool primary = false, QRectF available = {})
            : name(std::move(name)), frame(frame), primary(primary), available(available)
        {
        }

        // The name the system shows: a laptop's own panel is "Built-in Display".
        QString name;
        QRectF frame;
        bool primary = false;
        // The part that no panel or dock of the desktop covers; empty when not known.
        QRectF available;

        friend bool operator==(const Screen&, const Screen&) = default;
    };

    using QObject::QObject;

    // In the system's order.
    virtual QList<Screen> screens() const = 0;
    // Where the pointer is now, in the same coordinates, whatever window has it.
    virtual QPointF pointerLocation() const = 0;

Q_SIGNALS:
    // A display was attached, detached, resized or moved.
    void changed();
};

} // namespace platform
