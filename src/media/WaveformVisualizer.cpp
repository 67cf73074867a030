#include "media/WaveformVisualizer.h"

#include "platform/Platform.h"
#include "ui/Animator.h"

#include <QPainter>
#include <QStyleOptionGraphicsItem>

#include <algorithm>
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

WaveformVisualizer::WaveformVisualizer(bool isPlaying, QGraphicsItem* parent) : ui::View(parent), isPlaying_(isPlaying)
{
    setObjectName(QStringLiteral("WaveformVisualizer"));
    setFlexible(true, true);
    setAcceptedMouseButtons(Qt::NoButton);
    setAcceptHoverEvents(false);
    setFlag(ItemHasNoContents, false);
    setFlag(ItemUsesExtendedStyleOption, true);
}

WaveformVisualizer::~WaveformVisualizer()
{
    if (clock_)
        clock_->cancel();
}

double WaveformVisualizer::now()
{
    return ui::Animator::instance().now();
}

int WaveformVisualizer::barCount(qreal width)
{
    if (!std::isfinite(width) || width < 3)
        return 0;
    return static_cast<int>(std::min(std::floor(width / 3), 100000.0));
}

QRectF WaveformVisualizer::column(size_t i) const
{
    const qreal n = static_cast<qreal>(bars_.size());
    const qreal left = area_.left() + (area_.width() - (3.0 * n - 1)) / 2;
    return QRectF(left + 3.0 * static_cast<qreal>(i), area_.top(), VisualizerBar::width, area_.height());
}

double WaveformVisualizer::maskOpacity(size_t i) const
{
    const QRectF c = column(i);
    return fade(c.center().x() - area_.left(), area_.width());
}

void WaveformVisualizer::setIsPlaying(bool isPlaying)
{
    if (isPlaying == isPlaying_)
        return;
    isPlaying_ = isPlaying;
    const double t = now();
    for (VisualizerBar& bar : bars_)
        bar.setIsPlaying(isPlaying, t);
    updateClock();
}

void WaveformVisualizer::layoutContent(const QRectF& rect)
{
    // Bars keep their state by index as the width changes.
    const auto n = static_cast<size_t>(barCount(rect.width()));
    const double t = now();
    bars_.reserve(n);
    while (bars_.size() > n)
        bars_.pop_back();
    while (bars_.size() < n)
        bars_.emplace_back(isPlaying_, t);
    drawn_.resize(n);
    for (size_t i = 0; i < n; ++i)
        drawn_[i] = bars_[i].shownHeight(t);
    area_ = rect;
    update();
    updateClock();
}

QVariant WaveformVisualizer::itemChange(GraphicsItemChange change, const QVariant& value)
{
    const QVariant result = ui::View::itemChange(change, value);
    if (change == ItemVisibleHasChanged || change == ItemSceneHasChanged)
        updateClock();
    return result;
}

void WaveformVisualizer::updateClock()
{
    const double t = now();
    bool moving = false;
    for (size_t i = 0; i < bars_.size() && !moving; ++i)
        moving = bars_[i].isPlaying() || bars_[i].shownHeight(t) != drawn_[i];
    const bool wanted = moving && isVisible() && scene();
    if (wanted == clock_.has_value())
        return;
    if (!wanted) {
        clock_->cancel();
        clock_.reset();
        return;
    }
    clock_ = platform::get<platform::Scheduler>().every(frameInterval, [this] { frame(); });
}

void WaveformVisualizer::frame()
{
    const double t = now();
    QRectF dirty;
    bool moving = false;
    for (size_t i = 0; i < bars_.size(); ++i) {
        moving = bars_[i].advance(t) || moving;
        const double h = bars_[i].shownHeight(t);
        if (h == drawn_[i])
            continue;
        // The bar's old and new extent, standing on the bottom edge.
        const double tallest = std::max({h, drawn_[i], 0.0});
        const QRectF c = column(i);
        dirty |= QRectF(c.left(), c.bottom() - tallest, c.width(), tallest);
        drawn_[i] = h;
    }
    if (!dirty.isEmpty())
        update(dirty.adjusted(-1, -1, 1, 1));
    if (!moving)
        updateClock();
}

void WaveformVisualizer::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget*)
{
    // The heights the last frame decided, so what is drawn stays within what it marked dirty.
    const QRectF exposed = option ? option->exposedRect : boundingRect();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    for (size_t i = 0; i < bars_.size(); ++i) {
        const QRectF c = column(i);
        if (c.right() < exposed.left() || c.left() > exposed.right())
            continue;
        const double h = std::max(0.0, drawn_[i]);
        const QRectF bar(c.left(), c.bottom() - h, VisualizerBar::width, h);
        if (!bar.intersects(exposed))
            continue;
        painter->setBrush(QColor::fromRgbF(1, 1, 1, static_cast<float>(0.15 * maskOpacity(i))));
        const qreal radius = std::min(bar.width(), bar.height()) / 2;
        painter->drawRoundedRect(bar, radius, radius);
    }
}
