#pragma once

#include "ui/View.h"

#include <QImage>

namespace ui {

// An image resized to fill its frame (Image(...).resizable().scaledToFill(),
// the overflow cut), its corners rounded. It keeps a copy scaled to the
// pixels it covers, so however large the image, a repaint costs one small blit.
class Image : public View {
    Q_OBJECT
public:
    explicit Image(QImage image = {}, qreal cornerRadius = 0, QGraphicsItem* parent = nullptr);

    void setImage(const QImage& image);
    const QImage& image() const { return image_; }
    void setCornerRadius(qreal radius);

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    // The part of the image that fills a box of that shape, scaled to the pixel size.
    static QImage filled(const QImage& image, QSize pixels);

private:
    QImage image_;
    qreal cornerRadius_;
    QImage scaled_;
};

} // namespace ui
