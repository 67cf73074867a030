#pragma once

#include "FakeScheduler.h"
#include "TestPlatform.h"

#include <QApplication>
#include <QPoint>
#include <QPointF>
#include <QWheelEvent>
#include <QWidget>

#include <algorithm>
#include <vector>

// Wheel events shaped as Qt's X11 backend delivers them.
namespace testenv {

// One wheel event as Qt's X11 backend makes it from XI2 smooth scrolling: the
// change of a scroll valuator since the last event, against the driver's
// increment (libinput's is 15, for touchpads and wheels alike), times 120 and
// cut to whole eighths of a degree; no pixel delta, no phase. A change that
// cuts to nothing sends no event.
struct Report {
    int atMs;
    QPoint angle;
};

inline QPoint qtAngle(QPointF valuator)
{
    return {static_cast<int>(valuator.x() / 15 * 120), static_cast<int>(valuator.y() / 15 * 120)};
}

// A two-finger swipe on a touchpad through libinput: its scroll values are
// the fingers' motion normalised to 1000 dpi and slowed by the touchpad's
// constant factor (0.2968), about 11.7 per millimetre. The fingers follow a
// smooth start-and-stop course; libinput reports once a frame (every 10 ms
// here) from the moment they have moved a millimetre. direction: of the
// valuators' change, in the angle's sense (x 1: rightwards, y -1: downwards).
inline std::vector<Report> touchpadSwipe(double millimetres, int durationMs, QPointF direction)
{
    const double unitsPerMm = 1000 / 25.4 * 0.2968;
    const auto course = [](double t) { return t * t * t * (10 - 15 * t + 6 * t * t); };
    std::vector<Report> reports;
    double sent = 0;
    for (int at = 10; at <= durationMs; at += 10) {
        const double moved = millimetres * course(double(at) / durationMs);
        if (moved < 1)
            continue;
        const double step = (moved - std::max(sent, 1.0)) * unitsPerMm;
        sent = moved;
        const QPoint angle = qtAngle(direction * step);
        if (!angle.isNull())
            reports.push_back({at, angle});
    }
    return reports;
}

// A wheel: count events of the given angle (120 a notch; a high-resolution
// wheel sends a fraction of a notch per event), every intervalMs.
inline std::vector<Report> wheel(int count, QPoint angle, int intervalMs)
{
    std::vector<Report> reports;
    for (int i = 0; i < count; ++i)
        reports.push_back({i * intervalMs, angle});
    return reports;
}


// Plays the reports to a window's viewport at a point of it, in the test's
// virtual time, then lets the gesture end.
inline void play(QWidget* viewport, QPoint at, const std::vector<Report>& reports)
{
    FakeScheduler& time = scheduler();
    const QDateTime start = time.now();
    for (const Report& r : reports) {
        time.advance(std::max<qint64>(0, r.atMs - start.msecsTo(time.now())) / 1000.0);
        QWheelEvent e(at, viewport->mapToGlobal(at), QPoint(), r.angle, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        e.setTimestamp(quint64(5000000 + start.msecsTo(time.now())));
        QApplication::sendEvent(viewport, &e);
    }
    time.advance(1);
}

} // namespace testenv
