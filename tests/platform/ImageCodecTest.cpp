/*
 * Checks that decodeImage picks the format from a file's content rather than its name, and gives
 * nullopt for a non-image or missing file. It also checks that encodePng and encodeJpeg start
 * their output with their formats' signatures, that a lower JPEG quality gives fewer bytes, and
 * that a null image encodes to empty bytes.
 */
#include "TestPlatform.h"

#include "platform/ImageCodec.h"

#include <QFile>
#include <QImageReader>

#include <gtest/gtest.h>

TEST(ImageCodec, DecodesByContentAndEncodesPngAndJpegAtAQuality)
{
    const QString dir = testenv::makeTempDir(QStringLiteral("codec"));
    // Each pixel differs from its neighbours, which gives JPEG detail to drop, so quality 0.2
    // comes out smaller than 0.9 in the size comparison below.
    QImage noisy(64, 64, QImage::Format_RGB32);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            noisy.setPixel(x, y, qRgb((x * 37 + y * 11) % 256, (x * y) % 256, (x ^ y) * 4 % 256));
    ASSERT_TRUE(noisy.save(dir + "/photo.HEIC", "PNG"));

    const std::optional<QImage> decoded = platform::decodeImage(dir + "/photo.HEIC");
    ASSERT_TRUE(decoded.has_value()) << "the name says HEIC, the content is PNG";
    EXPECT_EQ(decoded->size(), QSize(64, 64));

    const QByteArray png = platform::encodePng(*decoded);
    EXPECT_TRUE(png.startsWith("\x89PNG"));
    const QByteArray high = platform::encodeJpeg(*decoded, 0.9);
    const QByteArray low = platform::encodeJpeg(*decoded, 0.2);
    EXPECT_TRUE(low.startsWith("\xff\xd8"));
    EXPECT_LT(low.size(), high.size());

    QFile garbage(dir + "/fake.png");
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write("not an image at all");
    garbage.close();
    EXPECT_EQ(platform::decodeImage(dir + "/fake.png"), std::nullopt);
    EXPECT_EQ(platform::decodeImage(dir + "/missing.png"), std::nullopt);
    EXPECT_TRUE(platform::encodePng(QImage()).isEmpty());
    EXPECT_TRUE(platform::encodeJpeg(QImage(), 0.6).isEmpty());
}
