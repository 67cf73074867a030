#include "platform/ImageCodec.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>

#include <algorithm>
#include <cmath>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
    if (image.depth() == 1)
        image = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    return image;
}

std::optional<QImage> decodeThumbnail(const QByteArray& path, int side)
{
    if (side <= 0)
        return std::nullopt;
    // Non-blocking and checked after opening: a pipe or a device named like
    // a picture must not hang the worker.
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return std::nullopt;
    }
    QImageReader reader(&file);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    const QSize full = reader.size();
    // The toolkit's reduced reading and smooth scaling of a picture of one
    // bit a pixel both lose its palette (a two-colour PNG comes out black):
    // it is read whole, and scaled in full colour.
    const bool oneBit = reader.imageFormat() == QImage::Format_Mono || reader.imageFormat() == QImage::Format_MonoLSB;
    if (full.isValid() && !full.isEmpty() && !oneBit) {
        const double scale = std::min(1.0, static_cast<double>(side) / std::min(full.width(), full.height()));
        const QSize scaled(std::max(1, static_cast<int>(std::lround(full.width() * scale))),
            std::max(1, static_cast<int>(std::lround(full.height() * scale))));
        // Readers that cannot decode at a smaller size ignore this and scale afterwards.
        reader.setScaledSize(scaled);
    }
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    if (image.depth() == 1)
        image = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    const double fill = static_cast<double>(side) / std::min(image.width(), image.height());
    if (fill < 1)
        image = image.scaled(std::max(1, static_cast<int>(std::lround(image.width() * fill))),
            std::max(1, static_cast<int>(std::lround(image.height() * fill))), Qt::IgnoreAspectRatio,
            Qt::SmoothTransformation);
    const QRect square((image.width() - std::min(image.width(), side)) / 2,
        (image.height() - std::min(image.height(), side)) / 2, std::min(image.width(), side),
        std::min(image.height(), side));
    return image.copy(square);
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
