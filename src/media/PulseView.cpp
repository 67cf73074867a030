/*
 * Holds a cleaned-up level and lets shown_ animate toward it, and each animated value goes through
 * apply into a scale and opacity effect. The painting itself is always the same ring inside the
 * frame, so all of the growth comes from the effect and none from the drawing.
 */
#include "media/PulseView.h"

#include <QPainter>

#include <cmath>

namespace {

constexpr qreal lineWidth = 4;

float usable(float level)
{
    // NaN or infinite levels count as silence, and negative ones are raised to 0.
    return std::isfinite(level) ? std::max(0.0f, level) : 0.0f;
}

} // namespace

PulseView::PulseView(float audioLevel, QColor color, qreal minSize, qreal maxSize, QGraphicsItem* parent)
    : ui::View(parent), audioLevel_(usable(audioLevel)), color_(color), minSize_(minSize), maxSize_(maxSize),
      shown_(audioLevel_, [this](double level) { apply(level); })
{
    setObjectName(QStringLiteral("PulseView"));
    setFlag(ItemHasNoContents, false);
    setFrame(minSize, minSize);
    apply(audioLevel_);
}

PulseView::~PulseView()
{
    leaveSceneIndex();
}

void PulseView::setAudioLevel(float level)
{
    level = usable(level);
    if (level == audioLevel_)
        return;
    audioLevel_ = level;
    shown_.set(level, ui::Animation::linear(0.1));
}

void PulseView::setColor(QColor color)
{
    if (color_ == color)
        return;
    color_ = color;
    update();
}

void PulseView::apply(double level)
{
    // Level 0.25 gives scale 1.5 and opacity 0.5, and level 0.5 gives scale 2 at full opacity.
    const qreal scale = 1 + 2 * level;
    setScaleEffect(scale, scale, QPointF(0.5, 0.5));
    setOpacity(std::min(1.0, 2 * level));
}

QRectF PulseView::boundingRect() const
{
    // Widened by the line width on every side so the half of the stroke that lies outside the
    // frame stays inside the bounds.
    return rect().adjusted(-lineWidth, -lineWidth, lineWidth, lineWidth);
}

void PulseView::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    QColor ring = color_;
    ring.setAlphaF(ring.alphaF() * 0.6f);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(ring, lineWidth));
    painter->setBrush(Qt::NoBrush);
    // The stroke straddles the circle that fills the frame.
    const qreal d = std::min(size().width(), size().height());
    painter->drawEllipse(QRectF((size().width() - d) / 2, (size().height() - d) / 2, d, d));
}
