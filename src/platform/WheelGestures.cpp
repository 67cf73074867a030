#include "platform/WheelGestures.h"

#include "platform/Platform.h"
#include "platform/ScrollEvent.h"

#include <QCoreApplication>
#include <QWheelEvent>

#include <cmath>
#include <utility>

namespace platform {

namespace {

// Qt's X11 backend gives a notch as an angle of 120 (eighths of a degree).
constexpr int notch = 120;

QPointF notchPoints(QPointF angle)
{
    return angle / notch * platform::ScrollEvent::pointsPerNotch;
}

} // namespace

WheelGestures::WheelGestures(QObject* target) : target_(target) {}

WheelGestures::~WheelGestures()
{
    release_.cancel();
    ending_.cancel();
}

double WheelGestures::elapsed() const
{
    return secondsBetween(started_, get<Scheduler>().now());
}

bool WheelGestures::take(const QWheelEvent& event)
{
    if (event.phase() != Qt::NoScrollPhase || !event.pixelDelta().isNull() || event.angleDelta().isNull())
        return false;
    auto& scheduler = get<Scheduler>();
    const QPoint angle = event.angleDelta();
    position_ = event.position();
    globalPosition_ = event.globalPosition();
    buttons_ = event.buttons();
    modifiers_ = event.modifiers();
    timestamp_ = event.timestamp();
    lastAt_ = scheduler.now();

    ending_.cancel();
    ending_ = scheduler.after(quietGap, [this] { end(); });

    switch (state_) {
    case State::idle:
        started_ = lastAt_;
        announced_ = false;
        precise_ = angle.x() % notch != 0 || angle.y() % notch != 0;
        if (!precise_) {
            state_ = State::scrolling;
            send(Qt::ScrollBegin, angle);
            return true;
        }
        state_ = State::holding;
        held_ = angle;
        release_ = scheduler.after(startWindow, [this] { beginHeld(); });
        break;
    case State::holding:
        held_ += angle;
        break;
    case State::scrolling:
        send(Qt::ScrollUpdate, angle);
        return true;
    }
    // Only a sideways start can open a swipe: anything else begins at once.
    const bool sideways = std::abs(held_.x()) > std::abs(held_.y());
    if (!sideways || std::abs(notchPoints(held_).x()) >= startDistance || elapsed() >= startWindow)
        beginHeld();
    return true;
}

void WheelGestures::beginHeld()
{
    if (state_ != State::holding)
        return;
    release_.cancel();
    state_ = State::scrolling;
    const QPointF held = std::exchange(held_, QPointF());
    send(Qt::ScrollBegin, held);
}

void WheelGestures::end()
{
    // Nothing is sent for the end itself: an event without motion would still
    // be acted on (a seek to where the player already is).
    beginHeld();
    state_ = State::idle;
}

void WheelGestures::send(Qt::ScrollPhase phase, QPointF angle)
{
    if (!target_)
        return;
    QPoint pixels;
    if (precise_) {
        // Whole points go out; the fractions wait for the next event.
        const QPointF points = notchPoints(angle) + carry_;
        pixels = QPoint(qRound(points.x()), qRound(points.y()));
        carry_ = points - QPointF(pixels);
        if (pixels.isNull())
            return;
    }
    // The first event that moves anything begins the gesture.
    if (!announced_)
        phase = Qt::ScrollBegin;
    announced_ = true;
    const qint64 since = lastAt_.msecsTo(get<Scheduler>().now());
    QWheelEvent event(position_, globalPosition_, pixels, angle.toPoint(), buttons_, modifiers_, phase, false,
        Qt::MouseEventSynthesizedByApplication);
    event.setTimestamp(timestamp_ + static_cast<quint64>(std::max<qint64>(0, since)));
    QCoreApplication::sendEvent(target_, &event);
}

} // namespace platform
