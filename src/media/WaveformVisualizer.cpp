#include "media/WaveformVisualizer.h"

#include "platform/Platform.h"
#include "ui/Animator.h"
#include "ui/Blit.h"

#include <QGraphicsScene>
#include <QGraphicsView>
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
        repaintNow(dirty.adjusted(-1, -1, 1, 1));
    if (!moving)
        updateClock();
}

void WaveformVisualizer::repaintNow(const QRectF& rect)
{
    // An update would wake the event loop twice more per frame (once for the
    // scene, once for the window) before anything is drawn; the frame is
    // drawn here instead. What caches an ancestor's drawing needs the update.
    for (const QGraphicsItem* item = this; item; item = item->parentItem()) {
        if (item->graphicsEffect() || item->cacheMode() != NoCache) {
            update(rect);
            return;
        }
    }
    if (!scene())
        return;
    const QRectF inScene = mapRectToScene(rect);
    for (QGraphicsView* view : scene()->views()) {
        // The view's own allowance for antialiasing around a changed rectangle.
        const QRect pixels = view->mapFromScene(inScene).boundingRect().adjusted(-2, -2, 2, 2);
        view->viewport()->repaint(pixels);
    }
}

namespace {
// How much of the pixel at (px, py) a capsule covers: its axis from (cx, top)
// to (cx, bottom), its radius r. Four by four samples, enough for ends a pixel
// or two across.
double capsuleCoverage(int px, int py, double cx, double top, double bottom, double r)
{
    int inside = 0;
    for (int sy = 0; sy < 4; ++sy) {
        const double y = py + (sy + 0.5) / 4;
        const double dy = y < top ? top - y : (y > bottom ? y - bottom : 0);
        for (int sx = 0; sx < 4; ++sx) {
            const double dx = px + (sx + 0.5) / 4 - cx;
            inside += dx * dx + dy * dy <= r * r ? 1 : 0;
        }
    }
    return inside / 16.0;
}

// Overlap of the pixel column [p, p + 1) with [from, to).
double spanCoverage(int p, double from, double to)
{
    return std::clamp(std::min<double>(p + 1, to) - std::max<double>(p, from), 0.0, 1.0);
}
} // namespace

void WaveformVisualizer::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget*)
{
    // The heights the last frame decided, so what is drawn stays within what it marked dirty.
    const QRectF exposed = option ? option->exposedRect : boundingRect();
    const QTransform device = painter->deviceTransform();
    if (device.type() > QTransform::TxScale || device.m11() <= 0 || device.m22() <= 0) {
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        for (size_t i = 0; i < bars_.size(); ++i) {
            const QRectF c = column(i);
            const double h = std::max(0.0, drawn_[i]);
            const QRectF bar(c.left(), c.bottom() - h, VisualizerBar::width, h);
            if (!bar.intersects(exposed))
                continue;
            painter->setBrush(QColor::fromRgbF(1, 1, 1, static_cast<float>(0.15 * maskOpacity(i))));
            const qreal radius = std::min(bar.width(), bar.height()) / 2;
            painter->drawRoundedRect(bar, radius, radius);
        }
        return;
    }
    // Thirty frames a second of a hundred-odd capsules: each is rasterized
    // straight into one strip of device pixels, which is drawn in one go.
    double tallest = 0;
    for (double h : drawn_)
        tallest = std::max(tallest, h);
    const QRectF standing(area_.left(), area_.bottom() - tallest, area_.width(), tallest);
    const QRect pixels = device.mapRect(standing.intersected(exposed)).toAlignedRect();
    if (pixels.isEmpty())
        return;
    if (strip_.width() < pixels.width() || strip_.height() < pixels.height())
        strip_ = QImage(pixels.size().expandedTo(strip_.size()), QImage::Format_ARGB32_Premultiplied);
    uchar* const bits = strip_.bits();
    const qsizetype stride = strip_.bytesPerLine();
    const auto at = [&](int x, int y) -> QRgb& {
        return reinterpret_cast<QRgb*>(bits + stride * (y - pixels.top()))[x - pixels.left()];
    };
    for (int y = pixels.top(); y <= pixels.bottom(); ++y)
        std::fill_n(&at(pixels.left(), y), pixels.width(), QRgb(0));
    for (size_t i = 0; i < bars_.size(); ++i) {
        const QRectF c = column(i);
        const double h = std::max(0.0, drawn_[i]);
        const QRectF bar = device.mapRect(QRectF(c.left(), c.bottom() - h, VisualizerBar::width, h));
        if (!bar.intersects(QRectF(pixels)))
            continue;
        // The capsule's axis runs between the centres of its round ends.
        const double r = std::min(bar.width(), bar.height()) / 2;
        const double cx = bar.center().x();
        const double top = bar.top() + r;
        const double bottom = bar.bottom() - r;
        const double strength = 255 * 0.15 * maskOpacity(i);
        const int x0 = std::max(pixels.left(), static_cast<int>(std::floor(bar.left())));
        const int x1 = std::min(pixels.right(), static_cast<int>(std::ceil(bar.right())) - 1);
        const int y0 = std::max(pixels.top(), static_cast<int>(std::floor(bar.top())));
        const int y1 = std::min(pixels.bottom(), static_cast<int>(std::ceil(bar.bottom())) - 1);
        for (int px = x0; px <= x1; ++px) {
            // Rows clear of the round ends are covered across by the bar's width alone.
            const int across = static_cast<int>(strength * spanCoverage(px, bar.left(), bar.right()) + 0.5);
            for (int py = y0; py <= y1; ++py) {
                const bool straight = py >= top && py + 1 <= bottom;
                const int a = straight ? across : static_cast<int>(strength * capsuleCoverage(px, py, cx, top, bottom, r) + 0.5);
                if (a <= 0)
                    continue;
                // White over what is there (bars share a pixel when scaled down).
                QRgb& d = at(px, py);
                const int v = d == 0 ? a : std::min(255, a + (qAlpha(d) * (255 - a) + 127) / 255);
                d = qRgba(v, v, v, v);
            }
        }
    }
    ui::drawDevicePixels(painter, pixels.topLeft(), strip_, QRect(QPoint(0, 0), pixels.size()));
}
