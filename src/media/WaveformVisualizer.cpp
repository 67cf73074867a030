#include "media/WaveformVisualizer.h"

#include "media/VisualizerBar.h"

#include <cmath>

namespace {
// The mask: clear at the edges, full over the middle third.
qreal fade(qreal x, qreal width)
{
    if (width <= 0)
        return 0;
    const qreal third = width / 3;
    if (x < third)
        return std::clamp(x / third, 0.0, 1.0);
    if (x > width - third)
        return std::clamp((width - x) / third, 0.0, 1.0);
    return 1;
}
} // namespace

WaveformVisualizer::WaveformVisualizer(bool isPlaying, QGraphicsItem* parent)
    : ui::View(parent), isPlaying_(isPlaying)
{
    setObjectName(QStringLiteral("WaveformVisualizer"));
    setFlexible(true, true);
    setAcceptedMouseButtons(Qt::NoButton);
    setAcceptHoverEvents(false);
}

int WaveformVisualizer::barCount(qreal width)
{
    if (!std::isfinite(width) || width < 3)
        return 0;
    return static_cast<int>(std::min(std::floor(width / 3), 100000.0));
}

void WaveformVisualizer::setIsPlaying(bool isPlaying)
{
    isPlaying_ = isPlaying;
    for (VisualizerBar* bar : bars_)
        bar->setIsPlaying(isPlaying);
}

void WaveformVisualizer::layoutContent(const QRectF& rect)
{
    // Bars keep their state by index as the width changes.
    const auto n = static_cast<size_t>(barCount(rect.width()));
    while (bars_.size() > n) {
        delete bars_.back();
        bars_.pop_back();
    }
    while (bars_.size() < n) {
        auto* bar = new VisualizerBar(isPlaying_, this);
        bar->setObjectName(QStringLiteral("VisualizerBar%1").arg(bars_.size()));
        bars_.push_back(bar);
    }
    const qreal total = 3.0 * static_cast<qreal>(n) - 1;
    const qreal left = rect.left() + (rect.width() - total) / 2;
    for (size_t i = 0; i < n; ++i) {
        const qreal x = left + 3.0 * static_cast<qreal>(i);
        bars_[i]->setGeometry(QRectF(x, rect.top(), VisualizerBar::width, rect.height()));
        bars_[i]->setOpacity(fade(x - rect.left() + VisualizerBar::width / 2, rect.width()));
    }
}
