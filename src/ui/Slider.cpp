/*
 * A horizontal slider that turns a pointer's x into a value through track(). valueAt() and paint()
 * both use track(), so where a press lands and where the knob is drawn always agree. Presses and
 * drags go through userChange(), which stores the value and then calls the onChange callback.
 * setValue() alone never calls the callback. A value is not clamped when it is set, only when it
 * is drawn or picked from a position.
 */
#include "ui/Slider.h"

#include <QGraphicsSceneMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace ui {

Slider::Slider(double minimum, double maximum, QGraphicsItem* parent) : View(parent), minimum_(minimum), maximum_(maximum)
{
    setFlag(ItemHasNoContents, false);
    setAcceptedMouseButtons(Qt::LeftButton);
    // Starts at the minimum rather than the field's default of 0, so a range such as 5..10 begins
    // inside itself.
    value_ = minimum;
}

void Slider::setValue(double value)
{
    // A NaN would make every later comparison false and spoil the fraction in paint(), so it is
    // dropped. An equal value skips the repaint.
    if (value_ == value || std::isnan(value))
        return;
    value_ = value;
    update();
}

void Slider::setRange(double minimum, double maximum)
{
    if (std::isnan(minimum) || std::isnan(maximum))
        return;
    if (minimum_ == minimum && maximum_ == maximum)
        return;
    minimum_ = minimum;
    // A maximum below the minimum is raised to it, which leaves an empty span. valueAt() then
    // returns the minimum, and paint() puts the knob at the left end.
    maximum_ = std::max(minimum, maximum);
    update();
}

void Slider::setStep(double step)
{
    // A negative step becomes 0, and so does a NaN or infinite one. A step of 0 means continuous.
    step_ = std::isfinite(step) ? std::max(0.0, step) : 0.0;
}

void Slider::setAccentColor(QColor color)
{
    if (accent_ == color)
        return;
    accent_ = color;
    update();
}

QRectF Slider::track() const
{
    const QRectF r = contentRect();
    // The knob's centre travels between half a knob in from either end.
    return QRectF(r.left() + knobSize / 2, r.center().y() - trackHeight / 2, std::max<qreal>(0, r.width() - knobSize), trackHeight);
}

double Slider::valueAt(qreal x) const
{
    const QRectF t = track();
    const double span = maximum_ - minimum_;
    double fraction = t.width() > 0 ? (x - t.left()) / t.width() : 0;
    fraction = std::clamp(fraction, 0.0, 1.0);
    double v = minimum_ + fraction * span;
    // Snapping counts whole steps from the minimum, then caps the result at the maximum. With
    // range 0..1, step 0.4 and the pointer at the right end, v is 1, 1/0.4 = 2.5 rounds to 3, 1.2
    // results and is capped to 1.
    if (step_ > 0 && span > 0)
        v = std::min(maximum_, minimum_ + std::round((v - minimum_) / step_) * step_);
    return v;
}

void Slider::userChange(qreal x)
{
    const double v = valueAt(x);
    setValue(v);
    // The callback gets the computed value even when setValue() skipped it as unchanged.
    if (onChange_)
        onChange_(v);
}

void Slider::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    userChange(event->pos().x());
    // Accepting the press makes the scene send the moves of this drag to this item.
    event->accept();
}

void Slider::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    userChange(event->pos().x());
}

void Slider::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    const QRectF t = track();
    const double span = maximum_ - minimum_;
    // An empty span puts the knob at the left end. A value outside the range is drawn at the
    // nearer end.
    const double fraction = span > 0 ? std::clamp((value_ - minimum_) / span, 0.0, 1.0) : 0.0;
    const qreal knobX = t.left() + fraction * t.width();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    // The visible bar covers the knob's travel plus half a knob at each side, so its rounded ends
    // sit under the knob at either extreme.
    const QRectF whole = t.adjusted(-knobSize / 2, 0, knobSize / 2, 0);
    painter->setBrush(QColor(255, 255, 255, 60));
    painter->drawRoundedRect(whole, trackHeight / 2, trackHeight / 2);
    painter->setBrush(accent_);
    painter->drawRoundedRect(QRectF(whole.left(), whole.top(), knobX - whole.left(), whole.height()), trackHeight / 2, trackHeight / 2);
    // A dark disc half a pixel larger and half a pixel lower sits under the light knob drawn next,
    // giving the knob a soft edge.
    painter->setBrush(QColor(0, 0, 0, 50));
    painter->drawEllipse(QPointF(knobX, t.center().y() + 0.5), knobSize / 2 + 0.5, knobSize / 2 + 0.5);
    painter->setBrush(QColor(235, 235, 235));
    painter->drawEllipse(QPointF(knobX, t.center().y()), knobSize / 2, knobSize / 2);
}

} // namespace ui
