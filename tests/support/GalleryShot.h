#pragma once

#include <QColor>
#include <QDir>
#include <QImage>
#include <QRect>
#include <QString>

#include <gtest/gtest.h>

// The pictures the galleries draw of states the pointer alone cannot reach.
namespace testenv {

// The light desktop behind the window, as a user would see it.
inline QColor galleryDesktop()
{
    return {154, 167, 184};
}

// The panel drew something dark at the top centre and nothing at the far
// side; with ZORIM_SHOTS_DIR set (scripts/shots.sh sets it), the cropped
// picture is saved there under the name, to be looked at.
inline void expectPanelShot(const QImage& image, const char* name, const QRect& crop)
{
    EXPECT_LT(qGray(image.pixel(image.width() / 2, 10)), 60) << name;
    EXPECT_EQ(image.pixel(20, 10), galleryDesktop().rgba()) << name;
    const QString dir = qEnvironmentVariable("ZORIM_SHOTS_DIR");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    EXPECT_TRUE(image.copy(crop).save(dir + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png"))) << name;
}

} // namespace testenv
