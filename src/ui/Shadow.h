#pragma once

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRectF>

#include <functional>

class QPainter;

namespace ui {

// A soft shadow under what a view draws (.shadow(color:radius:x:y:)). The
// blurred image is kept until the content changes, so repaints cost a blit.
class Shadow {
public:
    Shadow() = default;
    Shadow(QColor color, qreal radius, QPointF offset = {}) : color_(color), radius_(radius), offset_(offset) {}

    bool isNone() const { return radius_ <= 0 && offset_.isNull(); }
    QColor color() const { return color_; }
    qreal radius() const { return radius_; }
    QPointF offset() const { return offset_; }
    // How far the shadow reaches beyond the content.
    qreal reach() const;

    // Paints the shadow of whatever drawMask draws inside bounds. The key
    // names the content; a new key draws and blurs the mask again.
    void paint(QPainter* painter, const QRectF& bounds, quint64 key, const std::function<void(QPainter*)>& drawMask) const;

    friend bool operator==(const Shadow& a, const Shadow& b)
    {
        return a.color_ == b.color_ && a.radius_ == b.radius_ && a.offset_ == b.offset_;
    }

    // Blurs the alpha of an image in place (three box passes, close to a gaussian).
    static void blurAlpha(QImage& image, qreal sigma);

private:
    QColor color_ = QColor(0, 0, 0, 85);
    qreal radius_ = 0;
    QPointF offset_;

    mutable QImage cache_;
    mutable quint64 cacheKey_ = 0;
    mutable qreal cacheRatio_ = 0;
    mutable QRectF cacheBounds_;
};

} // namespace ui
