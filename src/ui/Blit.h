#pragma once

#include <QImage>
#include <QRect>

class QPainter;

namespace ui {

// Draws the source part of an image into target, a band of rows at a time:
// under a clip of several rectangles the raster engine hands a tall image to
// its worker threads and waits, which costs a frame more than the copy.
void drawImageInBands(QPainter* painter, const QRectF& target, const QImage& image, const QRect& source);

// The same, one image pixel to one device pixel, the source's top left at the
// device pixel at.
void drawDevicePixels(QPainter* painter, QPoint at, const QImage& image, const QRect& source);

} // namespace ui
