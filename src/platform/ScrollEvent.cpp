#include "platform/ScrollEvent.h"

#include <QGraphicsSceneWheelEvent>
#include <QWheelEvent>

#include <cmath>

namespace platform {

namespace {

// Phases of wheels that report none are inferred from timing. The same event
// reaches the window's monitor and then the views under the pointer; both
// must read the same phase, so the last answer is kept per timestamp.
struct PhaseTracker {
    bool seen = false;
    quint64 last = 0;
    quint64 answeredFor = 0;
    ScrollEvent::Phase answer = ScrollEvent::Phase::none;
    bool inMomentum = false;

    ScrollEvent::Phase phaseAt(quint64 timestamp)
    {
        if (seen && timestamp == answeredFor)
            return answer;
        const bool quiet = !seen || timestamp < last || timestamp - last > ScrollEvent::quietGapMs;
        seen = true;
        last = timestamp;
        answeredFor = timestamp;
        answer = quiet ? ScrollEvent::Phase::began : ScrollEvent::Phase::changed;
        return answer;
    }
};

PhaseTracker& tracker()
{
    static PhaseTracker t;
    return t;
}

double finite(double v)
{
    return std::isfinite(v) ? v : 0.0;
}

} // namespace

ScrollEvent ScrollEvent::fromWheel(quint64 timestamp, QPoint angleDelta, QPoint pixelDelta, int qtPhase)
{
    ScrollEvent e;
    if (!pixelDelta.isNull()) {
        e.deltaX = pixelDelta.x();
        e.deltaY = pixelDelta.y();
        e.precise = true;
    } else if (angleDelta.x() % 120 != 0 || angleDelta.y() % 120 != 0) {
        // Finer than notches: a touchpad or a high-resolution wheel.
        e.deltaX = angleDelta.x() / 120.0 * pointsPerNotch;
        e.deltaY = angleDelta.y() / 120.0 * pointsPerNotch;
        e.precise = true;
    } else {
        e.deltaX = angleDelta.x() / 120.0 * linesPerNotch;
        e.deltaY = angleDelta.y() / 120.0 * linesPerNotch;
    }
    e.deltaX = finite(e.deltaX);
    e.deltaY = finite(e.deltaY);
    // Momentum comes as a run of events after the fingers lift; its first one begins it.
    const bool momentum = qtPhase == Qt::ScrollMomentum;
    const bool momentumBegins = momentum && !tracker().inMomentum;
    tracker().inMomentum = momentum;
    switch (static_cast<Qt::ScrollPhase>(qtPhase)) {
    case Qt::ScrollBegin:
        e.phase = Phase::began;
        break;
    case Qt::ScrollUpdate:
        e.phase = Phase::changed;
        break;
    case Qt::ScrollEnd:
        e.phase = Phase::ended;
        break;
    case Qt::ScrollMomentum:
        e.momentumPhase = momentumBegins ? Phase::began : Phase::changed;
        break;
    case Qt::NoScrollPhase:
    default:
        e.phase = tracker().phaseAt(timestamp);
        break;
    }
    return e;
}

ScrollEvent ScrollEvent::from(const QWheelEvent& event)
{
    return fromWheel(event.timestamp(), event.angleDelta(), event.pixelDelta(), event.phase());
}

ScrollEvent ScrollEvent::from(const QGraphicsSceneWheelEvent& event)
{
    const QPoint angle = event.orientation() == Qt::Horizontal ? QPoint(event.delta(), 0) : QPoint(0, event.delta());
    return fromWheel(event.timestamp(), angle, event.pixelDelta(), event.phase());
}

QPointF ScrollEvent::pointDeltas() const
{
    const double factor = precise ? 1.0 : pointsPerLine;
    return {deltaX * factor, deltaY * factor};
}

} // namespace platform
