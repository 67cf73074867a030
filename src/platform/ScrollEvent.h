#pragma once

#include <QPoint>
#include <QPointF>
#include <QtGlobal>

class QWheelEvent;
class QGraphicsSceneWheelEvent;

namespace platform {

// A scroll-wheel or trackpad scroll as the views read it (positive y: away
// from the user, so content moves down) and the gesture phases. A classic
// wheel notch is one line (a delta of 1); a trackpad, and any stream finer
// than whole notches, reports points, a notch's worth of it scrolling as far
// as a notch; the rules that read the deltas take them in these units as they
// are. X11 wheels carry no phases: the window's events get them from the
// platform layer (WheelGestures); read here without one, the first event
// after a quiet gap counts as the beginning of a gesture, the others as its
// continuation.
struct ScrollEvent {
    enum class Phase { none, began, changed, stationary, ended, cancelled, mayBegin };

    double deltaX = 0;
    double deltaY = 0;
    Phase phase = Phase::none;
    Phase momentumPhase = Phase::none;
    // The deltas are points (a trackpad), not lines (a wheel).
    bool precise = false;

    // One wheel notch (an angle of 15 degrees) is one line.
    static constexpr double linesPerNotch = 1;
    // How far a line moves scrolled content.
    static constexpr double pointsPerLine = 30;
    // How far a notch's worth of a fine stream goes, in points.
    static constexpr double pointsPerNotch = linesPerNotch * pointsPerLine;
    // A pause longer than this starts a new gesture.
    static constexpr quint64 quietGapMs = 150;

    // timestamp in milliseconds; angle deltas in eighths of a degree (a notch
    // is 120); pixel deltas (trackpads) take precedence; qtPhase is Qt::ScrollPhase.
    static ScrollEvent fromWheel(quint64 timestamp, QPoint angleDelta, QPoint pixelDelta, int qtPhase);
    static ScrollEvent from(const QWheelEvent& event);
    static ScrollEvent from(const QGraphicsSceneWheelEvent& event);

    // The deltas in points, for views that move content by them.
    QPointF pointDeltas() const;
};

} // namespace platform
