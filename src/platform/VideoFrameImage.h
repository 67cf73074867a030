#pragma once

#include <QImage>

class QVideoFrame;

namespace platform {

// A camera frame as a picture the raster engine draws fast (RGB32): the one
// copy a frame gets on its way to the screen. The usual camera layouts (packed
// and planar YUV, RGB) are converted here on the calling thread; anything else
// goes through Qt's own conversion. A null image when the frame cannot be read.
QImage imageFromVideoFrame(const QVideoFrame& frame);

} // namespace platform
