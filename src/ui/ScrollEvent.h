#pragma once

#include <QPoint>
#include <QtGlobal>

class QWheelEvent;
class QGraphicsSceneWheelEvent;

namespace ui {

// A scroll-wheel or trackpad scroll as the views read it: deltas in points
// (positive y: away from the user, so content moves down) and the gesture
// phases. X11 wheels carry no phases: the first event after a quiet gap
// counts as the beginning of a gesture, the others as its continuation.
struct ScrollEvent {
    enum class Phase { none, began, changed, stationary, ended, cancelled, mayBegin };

    double deltaX = 0;
    double deltaY = 0;
    Phase phase = Phase::none;
    Phase momentumPhase = Phase::none;

    // One wheel notch (an angle of 15 degrees) in points.
    static constexpr double pointsPerNotch = 30;
    // A pause longer than this starts a new gesture.
    static constexpr quint64 quietGapMs = 150;

    // timestamp in milliseconds; angle deltas in eighths of a degree; pixel
    // deltas (trackpads) take precedence; qtPhase is Qt::ScrollPhase.
    static ScrollEvent fromWheel(quint64 timestamp, QPoint angleDelta, QPoint pixelDelta, int qtPhase);
    static ScrollEvent from(const QWheelEvent& event);
    static ScrollEvent from(const QGraphicsSceneWheelEvent& event);
};

} // namespace ui
