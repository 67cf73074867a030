#include "media/VisualizerBar.h"

#include "ui/AnimatedValue.h"

#include <QRandomGenerator>

#include <cmath>

namespace {
double uniform(double from, double to)
{
    return from + (to - from) * QRandomGenerator::global()->generateDouble();
}

// The toolkit's default animation, which brings a bar to rest.
const ui::Animation settle = ui::Animation::standard();
} // namespace

VisualizerBar::VisualizerBar(bool isPlaying, double now) : isPlaying_(isPlaying)
{
    // Coming on screen starts the loop when playing.
    updateHeight(now);
}

double VisualizerBar::shownHeight(double now) const
{
    const double t = duration_ > 0 ? std::max(0.0, now - start_) / duration_ : 1.0;
    if (!repeats_) {
        if (t >= 1)
            return to_;
        return from_ + (to_ - from_) * ui::timedProgress(settle, t);
    }
    const double lap = std::floor(t);
    const double p = ui::timedProgress(ui::Animation::easeInOut(duration_), t - lap);
    // Even laps go there, odd ones come back.
    return std::fmod(lap, 2.0) == 0 ? from_ + (to_ - from_) * p : to_ - (to_ - from_) * p;
}

void VisualizerBar::updateHeight(double now)
{
    if (!isPlaying_)
        return;
    from_ = shownHeight(now);
    height_ = uniform(4, 60);
    to_ = height_;
    duration_ = uniform(0.1, 0.3);
    start_ = now;
    repeats_ = true;
    nextStep_ = now + uniform(shortestDelay, longestDelay);
}

void VisualizerBar::setIsPlaying(bool isPlaying, double now)
{
    if (isPlaying == isPlaying_)
        return;
    isPlaying_ = isPlaying;
    if (isPlaying) {
        updateHeight(now);
        return;
    }
    // Nothing more is drawn while paused: the bar settles at rest.
    from_ = shownHeight(now);
    height_ = restHeight;
    to_ = restHeight;
    duration_ = ui::durationOf(settle);
    start_ = now;
    repeats_ = false;
    nextStep_ = std::numeric_limits<double>::infinity();
}

bool VisualizerBar::advance(double now)
{
    if (isPlaying_) {
        // A step runs at its own due time, not at the frame that finds it due,
        // so the bar keeps its rhythm whatever the frame rate. Steps missed by
        // more than the longest delay (the clock was stopped) are not replayed.
        if (now - nextStep_ > longestDelay)
            updateHeight(now);
        while (now >= nextStep_)
            updateHeight(nextStep_);
        return true;
    }
    return now - start_ < duration_;
}
