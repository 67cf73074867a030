#include "FakeScheduler.h"
#include "GalleryShot.h"
#include "PanelScene.h"
#include "SceneSearch.h"
#include "TestPlatform.h"

#include "box/BoxManager.h"
#include "box/GroupRowView.h"
#include "box/TextRowView.h"
#include "box/ThumbnailCache.h"
#include "panel/NotchView.h"
#include "settings/SettingsManager.h"

#include <QFile>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <functional>

// The box tab's states that the running panel cannot show (groups and text
// notes never come from the box folder), drawn the way the window draws
// them. With ZORIM_SHOTS_DIR set, each picture is saved there.
namespace {

struct Case {
    const char* name;
    std::function<void(NotchView&, const QString& folder)> setUp;
};

QString makeFile(const QString& folder, const QString& name, const QColor& picture = QColor())
{
    const QString path = folder + QLatin1Char('/') + name;
    if (picture.isValid()) {
        QImage image(120, 90, QImage::Format_RGB32);
        image.fill(picture);
        image.save(path);
    } else {
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write("x");
    }
    return path;
}

// Four plain files, so the panel has a full box's height.
QList<BoxItem> someFiles(const QString& folder)
{
    QList<BoxItem> items;
    for (const char* name : {"notes.txt", "slides.key", "budget.xlsx", "song.mp3"})
        items << BoxItem::file(QUrl::fromLocalFile(makeFile(folder, name)));
    return items;
}

QImage draw(const Case& c)
{
    testenv::installFakes();
    ThumbnailCache::shared().clear();
    const QString folder = testenv::makeTempDir(QStringLiteral("gallery"));
    PanelScene panel;
    NotchView& root = *panel.root;
    root.showBox.set(true);
    root.manualExpanded.set(true);
    c.setUp(root, folder);
    testenv::scheduler().runPending();
    QImage image(1000, 560, QImage::Format_ARGB32_Premultiplied);
    image.fill(testenv::galleryDesktop());
    panel.render(image);
    return image;
}

template <class T>
T* first(NotchView& root, const char* name)
{
    return testenv::findItem<T>(&root, QString::fromLatin1(name));
}

} // namespace

TEST(BoxGallery, TheBoxTabDrawsItsRowsInsideThePanel)
{
    const Case cases[] = {
        {"box-g1-group-and-text",
            [](NotchView& v, const QString& folder) {
                const QList<QUrl> trip{QUrl::fromLocalFile(makeFile(folder, "beach.png", QColor(255, 0, 0))),
                    QUrl::fromLocalFile(makeFile(folder, "itinerary.pdf"))};
                v.boxManager().setDroppedFiles(QList<BoxItem>{BoxItem::group(QUuid::createUuid(), "Trip", trip),
                                                   BoxItem::text(QUuid::createUuid(), "Hello world\nsecond line")}
                    + someFiles(folder));
                testenv::scheduler().runPending();
                first<GroupRowView>(v, "GroupRowView")->toggleExpanded();
            }},
        {"box-g2-text-copied",
            [](NotchView& v, const QString& folder) {
                v.boxManager().setDroppedFiles(QList<BoxItem>{BoxItem::text(QUuid::createUuid(), "Hello world"),
                                                   BoxItem::text(QUuid::createUuid(), "a\r\nb")}
                    + someFiles(folder));
                testenv::scheduler().runPending();
                first<TextRowView>(v, "TextRowView")->copyToClipboard();
            }},
        {"box-g3-empty", [](NotchView& v, const QString&) { v.boxManager().setDroppedFiles({}); }},
    };
    for (const Case& c : cases) {
        const QImage image = draw(c);
        testenv::expectPanelShot(image, c.name, QRect(250, 0, 500, 560));
        if (c.name == std::string("box-g1-group-and-text")) {
            // The nested image file shows its picture, decoded off the main thread, inside the panel.
            int red = 0;
            for (int y = 0; y < 540; ++y) {
                for (int x = 325; x < 675; ++x) {
                    const QColor pixel = image.pixelColor(x, y);
                    red += pixel.red() > 200 && pixel.green() < 60 && pixel.blue() < 60;
                }
            }
            EXPECT_GT(red, 100) << "the thumbnail is drawn";
        }
    }
}
