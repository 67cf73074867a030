#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <optional>

// Image conversion for the box. Thread-safe: compression runs on workers.
namespace platform {

// Reads the image by its content, whatever the file's name claims. Absent when
// the file is unreadable, not an image this system decodes, or too large.
std::optional<QImage> decodeImage(const QString& path);
// A small preview that fills a square of side pixels (the overflow cut
// away), decoded at about that size where the format allows. Only regular
// files are read, and never waited on. Absent when there is no image.
std::optional<QImage> decodeThumbnail(const QByteArray& path, int side);
// Empty when the image cannot be encoded.
QByteArray encodePng(const QImage& image);
// quality runs from 0 (smallest) to 1 (best).
QByteArray encodeJpeg(const QImage& image, double quality);

} // namespace platform
