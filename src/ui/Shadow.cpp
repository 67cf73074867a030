#include "ui/Shadow.h"

#include "ui/Blit.h"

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

// The alpha of an image, blurred by three box passes (close to a gaussian).
std::vector<int> blurredAlpha(const QImage& image, qreal sigma)
{
    const int w = image.width();
    const int h = image.height();
    std::vector<int> a(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < w; ++x)
            a[static_cast<size_t>(y) * w + x] = qAlpha(line[x]);
    }
    if (sigma <= 0)
        return a;
    std::vector<int> b(a.size());
    const int radius = std::max(1, static_cast<int>(std::lround((std::sqrt(4 * sigma * sigma + 1) - 1) / 2)));
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < h; ++y)
            boxPass(a, b, w, 1, y * w, radius);
        for (int x = 0; x < w; ++x)
            boxPass(b, a, h, w, x, radius);
    }
    return a;
}

// The blurred alpha in the shadow's colour, scaled up smoothly to size. Plain
// loops: the paint engine would hand each step of an image this tall to
// worker threads and wait, which costs more than the work.
QImage tinted(const std::vector<int>& alpha, QSize from, QSize size, QColor color)
{
    QRgb shade[256];
    for (int a = 0; a < 256; ++a)
        shade[a] = qPremultiply(qRgba(color.red(), color.green(), color.blue(), color.alpha() * a / 255));
    const auto at = [&](int x, int y) { return std::clamp(alpha[static_cast<size_t>(y) * from.width() + x], 0, 255); };
    QImage out(size, QImage::Format_ARGB32_Premultiplied);
    if (from == size) {
        for (int y = 0; y < size.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
            for (int x = 0; x < size.width(); ++x)
                line[x] = shade[at(x, y)];
        }
        return out;
    }
    // Bilinear, pixel centre to pixel centre, in 8-bit fixed point.
    const auto source = [](int i, int count, int fromCount, int& low, int& frac) {
        const double s = std::clamp((i + 0.5) * fromCount / count - 0.5, 0.0, double(fromCount - 1));
        low = static_cast<int>(s);
        frac = static_cast<int>((s - low) * 256);
    };
    std::vector<int> xs(static_cast<size_t>(size.width()));
    std::vector<int> xf(xs.size());
    for (int x = 0; x < size.width(); ++x)
        source(x, size.width(), from.width(), xs[static_cast<size_t>(x)], xf[static_cast<size_t>(x)]);
    const int lastX = from.width() - 1;
    for (int y = 0; y < size.height(); ++y) {
        int y0 = 0;
        int fy = 0;
        source(y, size.height(), from.height(), y0, fy);
        const int y1 = std::min(y0 + 1, from.height() - 1);
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const int x0 = xs[static_cast<size_t>(x)];
            const int x1 = std::min(x0 + 1, lastX);
            const int fx = xf[static_cast<size_t>(x)];
            const int top = at(x0, y0) * (256 - fx) + at(x1, y0) * fx;
            const int bottom = at(x0, y1) * (256 - fx) + at(x1, y1) * fx;
            line[x] = shade[(top * (256 - fy) + bottom * fy + (1 << 15)) >> 16];
        }
    }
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
    image = tinted(blurredAlpha(image, sigma), image.size(), image.size(), Qt::black);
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
        cache_ = tinted(blurredAlpha(mask, radius_ / 2 * maskRatio), pixels, pixelsAt(ratio), color_);
        cacheKey_ = key;
        cacheRatio_ = ratio;
        cacheBounds_ = bounds;
    }
    const QRectF target(bounds.topLeft() - QPointF(margin, margin) + offset_,
        QSizeF(cache_.width() / ratio, cache_.height() / ratio));
    drawImageInBands(painter, target, cache_, cache_.rect());
}

} // namespace ui
