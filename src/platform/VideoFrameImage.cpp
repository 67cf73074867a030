#include "platform/VideoFrameImage.h"

#include <QVideoFrame>

#include <algorithm>

namespace platform {

namespace {
// Video-range BT.601, the webcams' own.
inline QRgb yuvToRgb(int y, int u, int v)
{
    const int c = 298 * (y - 16) + 128;
    const int d = u - 128;
    const int e = v - 128;
    const auto clamp = [](int x) { return std::clamp(x >> 8, 0, 255); };
    return qRgb(clamp(c + 409 * e), clamp(c - 100 * d - 208 * e), clamp(c + 516 * d));
}

// Planar or semi-planar 4:2:0: chroma(x / 2, y / 2) yields (u, v).
template <class Chroma>
void convert420(const QVideoFrame& f, QImage& out, Chroma chroma)
{
    const uchar* luma = f.bits(0);
    const int lumaStride = f.bytesPerLine(0);
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        const uchar* row = luma + y * lumaStride;
        for (int x = 0; x < out.width(); ++x) {
            const auto [u, v] = chroma(x / 2, y / 2);
            line[x] = yuvToRgb(row[x], u, v);
        }
    }
}

// Packed 4:2:2, two pixels in four bytes; offsets of Y0, U, Y1 and V.
void convert422(const QVideoFrame& f, QImage& out, int y0, int u, int y1, int v)
{
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        const uchar* row = f.bits(0) + y * f.bytesPerLine(0);
        for (int x = 0; x + 1 < out.width(); x += 2) {
            const uchar* p = row + x * 2;
            line[x] = yuvToRgb(p[y0], p[u], p[v]);
            line[x + 1] = yuvToRgb(p[y1], p[u], p[v]);
        }
        if (out.width() % 2)
            line[out.width() - 1] = line[std::max(0, out.width() - 2)];
    }
}

bool convertMapped(const QVideoFrame& f, QImage& out)
{
    using PF = QVideoFrameFormat::PixelFormat;
    const PF format = f.pixelFormat();
    const QImage::Format imageFormat = QVideoFrameFormat::imageFormatFromPixelFormat(format);
    if (imageFormat != QImage::Format_Invalid) {
        const QImage view(f.bits(0), f.width(), f.height(), f.bytesPerLine(0), imageFormat);
        out = view.convertToFormat(QImage::Format_RGB32);
        return true;
    }
    out = QImage(f.width(), f.height(), QImage::Format_RGB32);
    if (out.isNull())
        return false;
    switch (format) {
    case PF::Format_YUV420P:
    case PF::Format_YV12: {
        const bool swapped = format == PF::Format_YV12;
        const uchar* u = f.bits(swapped ? 2 : 1);
        const uchar* v = f.bits(swapped ? 1 : 2);
        const int uStride = f.bytesPerLine(swapped ? 2 : 1);
        const int vStride = f.bytesPerLine(swapped ? 1 : 2);
        convert420(f, out, [&](int x, int y) { return std::pair<int, int>(u[y * uStride + x], v[y * vStride + x]); });
        return true;
    }
    case PF::Format_NV12:
    case PF::Format_NV21: {
        const bool swapped = format == PF::Format_NV21;
        const uchar* uv = f.bits(1);
        const int stride = f.bytesPerLine(1);
        convert420(f, out, [&](int x, int y) {
            const uchar* p = uv + y * stride + x * 2;
            return swapped ? std::pair<int, int>(p[1], p[0]) : std::pair<int, int>(p[0], p[1]);
        });
        return true;
    }
    case PF::Format_YUYV:
        convert422(f, out, 0, 1, 2, 3);
        return true;
    case PF::Format_UYVY:
        convert422(f, out, 1, 0, 3, 2);
        return true;
    case PF::Format_Y8:
        convert420(f, out, [](int, int) { return std::pair<int, int>(128, 128); });
        return true;
    default:
        return false;
    }
}
} // namespace

QImage imageFromVideoFrame(const QVideoFrame& frame)
{
    if (!frame.isValid() || frame.width() <= 0 || frame.height() <= 0)
        return {};
    QVideoFrame mapped(frame); // shares the buffer
    QImage out;
    bool done = false;
    if (mapped.map(QVideoFrame::ReadOnly)) {
        done = convertMapped(mapped, out);
        mapped.unmap();
    }
    if (!done)
        out = frame.toImage().convertToFormat(QImage::Format_RGB32);
    return out;
}

} // namespace platform
