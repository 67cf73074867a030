/*
 * Paints an image cropped to fill its box with optional rounded corners. It keeps scaled_, a copy
 * already scaled to the device pixels the box covers. paint rebuilds that copy through filled only
 * when the pixel size changes, and setImage clears it when a different image arrives.
 */
#include "ui/Image.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace ui {

Image::Image(QImage image, qreal cornerRadius, QGraphicsItem* parent)
    : View(parent), image_(std::move(image)), cornerRadius_(cornerRadius)
{
    // Without this, Qt never calls paint for the item.
    setFlag(ItemHasNoContents, false);
}

void Image::setImage(const QImage& image)
{
    // Copies of one image share a cache key, so setting the same image again skips the repaint.
    if (image.cacheKey() == image_.cacheKey())
        return;
    image_ = image;
    scaled_ = QImage();
    update();
}

void Image::setCornerRadius(qreal radius)
{
    if (cornerRadius_ == radius)
        return;
    cornerRadius_ = radius;
    update();
}

QImage Image::filled(const QImage& image, QSize pixels)
{
    if (image.isNull() || pixels.isEmpty())
        return {};
    // The centred part of the image with the box's proportions.
    const qreal scale = std::max(qreal(pixels.width()) / image.width(), qreal(pixels.height()) / image.height());
    const QSizeF part(pixels.width() / scale, pixels.height() / scale);
    const QRectF source(QPointF((image.width() - part.width()) / 2, (image.height() - part.height()) / 2), part);
    // Sampled down to a few times the target without touching every pixel of
    // a huge image, then smoothed.
    const QSize near = (pixels * 4).boundedTo(source.size().toSize()).expandedTo(QSize(1, 1));
    QImage sampled(near, QImage::Format_ARGB32_Premultiplied);
    sampled.fill(Qt::transparent);
    {
        QPainter p(&sampled);
        // Source mode copies the pixels as they are instead of blending them over the transparent
        // fill.
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(QRectF(QPointF(), near), image, source);
    }
    return sampled.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

void Image::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    const QRectF box = contentRect();
    if (image_.isNull() || box.isEmpty())
        return;
    const QTransform& t = painter->worldTransform();
    const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    // The square root of the transform's determinant is its area scale. At scale 1 on a 2× display
    // it gives 2, clamped between 0.25 and 8.
    const qreal ratio = std::clamp(std::sqrt(std::abs(t.m11() * t.m22() - t.m12() * t.m21())) * dpr, 0.25, 8.0);
    // A 100×50 box at ratio 2 needs a 200×100 copy, and each side is at least one pixel.
    const QSize pixels(std::max(1, qCeil(box.width() * ratio)), std::max(1, qCeil(box.height() * ratio)));
    if (scaled_.size() != pixels)
        scaled_ = filled(image_, pixels);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    if (cornerRadius_ > 0) {
        QPainterPath clip;
        clip.addRoundedRect(box, cornerRadius_, cornerRadius_);
        painter->setClipPath(clip, Qt::IntersectClip);
    }
    // The copy already has the box's proportions, so drawing it into the box does not distort it.
    painter->drawImage(box, scaled_);
}

} // namespace ui
