#include "media/VisualizerBar.h"

#include "platform/Platform.h"
#include "ui/Animator.h"

#include <QPainter>
#include <QRandomGenerator>

namespace {
double uniform(double from, double to)
{
    return from + (to - from) * QRandomGenerator::global()->generateDouble();
}
} // namespace

VisualizerBar::VisualizerBar(bool isPlaying, QGraphicsItem* parent) : ui::View(parent), isPlaying_(isPlaying)
{
    setObjectName(QStringLiteral("VisualizerBar"));
    setAcceptedMouseButtons(Qt::NoButton);
    setFlag(ItemHasNoContents, false);
    shown_.setListener([this](double) {
        update();
        // A swing that reached its end goes back the other way, on the next turn:
        // the animation clock must not be retargeted from inside its own frame.
        if (swinging_ && !shown_.isAnimating() && ui::Animator::isEnabled())
            platform::get<platform::Scheduler>().async([this, alive = alive_]() {
                if (*alive)
                    swing();
            });
    });
    // Coming on screen starts the loop when playing.
    updateHeight();
}

VisualizerBar::~VisualizerBar()
{
    *alive_ = false;
    nextStep_.cancel();
}

void VisualizerBar::swing()
{
    if (!swinging_ || shown_.isAnimating())
        return;
    const double to = swingFrom_;
    swingFrom_ = shown_.value();
    shown_.set(to, ui::Animation::easeInOut(swingDuration_));
}

void VisualizerBar::updateHeight()
{
    if (!isPlaying_)
        return;
    height_ = uniform(4, 60);
    swingFrom_ = shown_.value();
    swingDuration_ = uniform(0.1, 0.3);
    swinging_ = true;
    shown_.set(height_, ui::Animation::easeInOut(swingDuration_));
    nextStep_.cancel();
    nextStep_ = platform::get<platform::Scheduler>().after(uniform(0.05, 0.2), [this, alive = alive_]() {
        if (*alive && isPlaying_)
            updateHeight();
    });
}

void VisualizerBar::setIsPlaying(bool isPlaying)
{
    if (isPlaying == isPlaying_)
        return;
    isPlaying_ = isPlaying;
    if (isPlaying) {
        updateHeight();
        return;
    }
    // Nothing runs while paused.
    nextStep_.cancel();
    swinging_ = false;
    height_ = restHeight;
    shown_.set(restHeight, ui::Animation::standard());
}

void VisualizerBar::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    const QRectF bounds = contentRect();
    const double h = std::max(0.0, shownHeight());
    const QRectF bar(bounds.left(), bounds.bottom() - h, width, h);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(QColor::fromRgbF(1, 1, 1, 0.15f));
    const qreal radius = std::min(bar.width(), bar.height()) / 2;
    painter->drawRoundedRect(bar, radius, radius);
}
