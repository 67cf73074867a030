#include "platform/ImageCodec.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>

#include <algorithm>
#include <cmath>

namespace platform {

namespace {
QByteArray encode(const QImage& image, const char* format, int quality)
{
    if (image.isNull())
        return {};
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    if (!writer.write(image))
        return {};
    return bytes;
}
} // namespace

std::optional<QImage> decodeImage(const QString& path)
{
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    return image;
}

QByteArray encodePng(const QImage& image)
{
    return encode(image, "png", -1);
}

QByteArray encodeJpeg(const QImage& image, double quality)
{
    const double factor = std::isfinite(quality) ? std::clamp(quality, 0.0, 1.0) : 1.0;
    return encode(image, "jpeg", static_cast<int>(std::lround(factor * 100)));
}

} // namespace platform
