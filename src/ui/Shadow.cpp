#include "ui/Shadow.h"

#include <QPainter>
#include <QPaintDevice>

#include <algorithm>
#include <cmath>
#include <vector>

namespace ui {

namespace {

// One running-sum box pass of the given radius over a line of samples.
void boxPass(const std::vector<int>& in, std::vector<int>& out, int count, int stride, int offset, int radius)
{
    const int window = 2 * radius + 1;
    int sum = 0;
    for (int i = -radius; i <= radius; ++i)
        sum += in[offset + std::clamp(i, 0, count - 1) * stride];
    for (int i = 0; i < count; ++i) {
        out[offset + i * stride] = sum / window;
        const int add = std::min(i + radius + 1, count - 1);
        const int drop = std::max(i - radius, 0);
        sum += in[offset + add * stride] - in[offset + drop * stride];
    }
}

// The image scaled up smoothly by the paint engine, which does it far faster
// than a plain loop and without handing it to worker threads.
QImage enlarged(const QImage& in, QSize size)
{
    QImage out(size, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRectF(QPointF(), QSizeF(size)), in);
    return out;
}

} // namespace

qreal Shadow::reach() const
{
    return std::ceil(radius_ * 1.5) + 1 + std::max(std::abs(offset_.x()), std::abs(offset_.y()));
}

void Shadow::blurAlpha(QImage& image, qreal sigma)
{
    if (sigma <= 0 || image.isNull())
        return;
    if (image.format() != QImage::Format_ARGB32_Premultiplied)
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int w = image.width();
    const int h = image.height();
    std::vector<int> a(static_cast<size_t>(w) * h);
    std::vector<int> b(a.size());
    for (int y = 0; y < h; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < w; ++x)
            a[static_cast<size_t>(y) * w + x] = qAlpha(line[x]);
    }
    const int radius = std::max(1, static_cast<int>(std::lround((std::sqrt(4 * sigma * sigma + 1) - 1) / 2)));
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < h; ++y)
            boxPass(a, b, w, 1, y * w, radius);
        for (int x = 0; x < w; ++x)
            boxPass(b, a, h, w, x, radius);
    }
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const int alpha = std::clamp(a[static_cast<size_t>(y) * w + x], 0, 255);
            line[x] = qRgba(0, 0, 0, alpha);
        }
    }
}

void Shadow::paint(QPainter* painter, const QRectF& bounds, quint64 key, const std::function<void(QPainter*)>& drawMask) const
{
    if (radius_ <= 0 && offset_.isNull())
        return;
    const QTransform& t = painter->worldTransform();
    const qreal scale = std::sqrt(std::abs(t.m11() * t.m22() - t.m12() * t.m21()));
    const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    const qreal ratio = std::clamp(scale * dpr, 0.25, 4.0);
    const qreal margin = std::ceil(radius_ * 1.5) + 1;
    // A wide blur leaves no detail finer than a few pixels: its mask is drawn
    // and blurred at a fraction of the resolution, then scaled up once, at a
    // fraction of the cost. The fraction leaves a blur of sqrt(6) mask pixels,
    // which three box passes of radius 2 make exactly.
    const qreal sharp = std::max<qreal>(1, radius_ / 2 * ratio / std::sqrt(6.0));
    const qreal maskRatio = ratio / sharp;
    if (cache_.isNull() || cacheKey_ != key || cacheRatio_ != ratio || cacheBounds_.size() != bounds.size()) {
        const QSizeF area = bounds.size() + QSizeF(2 * margin, 2 * margin);
        const auto pixelsAt = [&area](qreal r) {
            return QSize(std::max(1, qCeil(area.width() * r)), std::max(1, qCeil(area.height() * r)));
        };
        const QSize pixels = pixelsAt(maskRatio);
        QImage mask(pixels, QImage::Format_ARGB32_Premultiplied);
        mask.fill(Qt::transparent);
        {
            QPainter p(&mask);
            p.setRenderHint(QPainter::Antialiasing);
            p.scale(maskRatio, maskRatio);
            p.translate(margin - bounds.left(), margin - bounds.top());
            drawMask(&p);
        }
        blurAlpha(mask, radius_ / 2 * maskRatio);
        {
            QPainter p(&mask);
            p.setCompositionMode(QPainter::CompositionMode_SourceIn);
            p.fillRect(mask.rect(), color_);
        }
        cache_ = sharp > 1 ? enlarged(mask, pixelsAt(ratio)) : mask;
        cacheKey_ = key;
        cacheRatio_ = ratio;
        cacheBounds_ = bounds;
    }
    const QRectF target(bounds.topLeft() - QPointF(margin, margin) + offset_,
        QSizeF(cache_.width() / ratio, cache_.height() / ratio));
    painter->drawImage(target, cache_);
}

} // namespace ui
