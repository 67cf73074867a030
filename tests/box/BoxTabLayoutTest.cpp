#include "FakeScheduler.h"
#include "PanelScene.h"
#include "SceneSearch.h"
#include "TestPlatform.h"

#include "box/BoxItemList.h"
#include "box/BoxManager.h"
#include "box/BoxTabSize.h"
#include "box/BoxView.h"
#include "box/ClipboardSection.h"
#include "box/ThumbnailCache.h"
#include "panel/NotchView.h"
#include "settings/SettingsManager.h"
#include "ui/Animator.h"
#include "ui/ScrollView.h"
#include "ui/Text.h"

#include <QFile>

#include <gtest/gtest.h>

// The box tab inside the panel, laid out and drawn as the window shows it:
// the panel makes room for the clipboard section below the list, so nothing
// of the list is drawn over the section, and the section's text stays inside
// the panel's outline.
namespace {

QRectF sceneRect(const QGraphicsItem* item)
{
    return item->mapRectToScene(item->boundingRect());
}

class BoxTabLayout : public ::testing::Test {
protected:
    void SetUp() override
    {
        testenv::installFakes();
        ThumbnailCache::shared().clear();
        folder = testenv::makeTempDir(QStringLiteral("boxtab"));
        panel = std::make_unique<PanelScene>();
        root().showBox.set(true);
        root().manualExpanded.set(true);
        settle();
    }

    NotchView& root() { return *panel->root; }
    BoxView* box() { return testenv::findItem<BoxView>(panel->root, QStringLiteral("BoxView")); }
    void settle() { testenv::scheduler().runPending(); }

    void fill(int count)
    {
        QList<BoxItem> items;
        for (int i = 0; i < count; ++i) {
            const QString path = folder + QStringLiteral("/file %1.txt").arg(i);
            QFile file(path);
            file.open(QIODevice::WriteOnly);
            file.write("x");
            items << BoxItem::file(QUrl::fromLocalFile(path));
        }
        root().boxManager().setDroppedFiles(items);
        settle();
    }

    QString folder;
    std::unique_ptr<PanelScene> panel;
};

} // namespace

TEST_F(BoxTabLayout, TheListKeepsItsHeightAboveTheClipboardAndTheTextStaysInsideTheOutline)
{
    // A clipboard text longer than the grown section, so its lines reach the bottom.
    root().boxManager().setClipboardContent(QStringLiteral("copied line with some words in it\n").repeated(40));
    for (const int files : {0, 1, 3}) {
        for (const bool expanded : {false, true}) {
            const std::string name = std::to_string(files) + (expanded ? " files, grown" : " files");
            fill(files);
            ClipboardSection* section = box()->clipboardSection();
            ASSERT_TRUE(section) << name;
            section->hover(expanded);
            testenv::scheduler().advance(2.0);
            settle();
            EXPECT_EQ(root().boxClipboardExpanded(), expanded) << name;

            const double listPart = BoxTabSize::boxHeight(files);
            const double height = section->isExpanded() ? ClipboardSection::expandedHeight : ClipboardSection::collapsedHeight;
            EXPECT_EQ(panel->body->derived().size.centerHeight, listPart + 1 + height) << name;
            EXPECT_EQ(section->size().height(), height) << name;
            EXPECT_GE(panel->body->hitArea().boundingRect().height(), listPart + 1 + height) << "the hover area follows " << name;

            // The send tile's symbol and label lie whole inside the main row,
            // above the divider and the CLIPBOARD header.
            const QRectF row = sceneRect(testenv::findItem<ui::View>(box(), QStringLiteral("boxMainRow")));
            const QRectF divider = sceneRect(testenv::findItem<ui::View>(box(), QStringLiteral("clipboardDivider")));
            const QRectF label = sceneRect(testenv::findItem<ui::Text>(box(), QStringLiteral("sendLabel")));
            const QRectF symbol = sceneRect(testenv::findItem<ui::View>(box(), QStringLiteral("sendSymbol")));
            const QRectF header = sceneRect(testenv::findItem<ui::Text>(box(), QStringLiteral("clipboardLabel")));
            EXPECT_TRUE(row.contains(label) && row.contains(symbol)) << name;
            EXPECT_LE(label.bottom(), divider.top()) << name;
            EXPECT_LT(label.bottom(), header.top()) << name;
            EXPECT_GT(header.top(), divider.top()) << name;
            if (files == 0) {
                const QRectF empty = sceneRect(testenv::findItem<ui::View>(box(), QStringLiteral("emptyState")));
                EXPECT_TRUE(sceneRect(box()->itemList()).contains(empty)) << "Held Files in sight, " << name;
            }

            // Every line of the text that shows lies inside the outline: the
            // scroll view draws its content up to its own edges.
            auto* text = testenv::findItem<ui::Text>(section, QStringLiteral("clipboardText"));
            auto* scroll = dynamic_cast<ui::ScrollView*>(text->parentItem());
            ASSERT_TRUE(scroll) << name;
            ASSERT_TRUE(scroll->flags() & QGraphicsItem::ItemClipsChildrenToShape);
            const QRectF shown = scroll->mapToScene(scroll->shape()).boundingRect();
            const QRectF glyphs = text->mapRectToScene(text->rect().marginsRemoved(text->padding())).intersected(shown);
            EXPECT_GT(glyphs.height(), 60) << name;
            EXPECT_TRUE(panel->body->outline().contains(glyphs)) << name << ": the slanted edges cut the text";
        }
    }
}

TEST_F(BoxTabLayout, TheDrawnFrameShowsTheSendLabelApartFromTheClipboardHeader)
{
    fill(1);
    QImage image(1000, 500, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    panel->render(image);
    const auto light = [&image](const QRectF& area) {
        int count = 0;
        const QRect r = area.toAlignedRect().intersected(image.rect());
        for (int y = r.top(); y <= r.bottom(); ++y) {
            for (int x = r.left(); x <= r.right(); ++x)
                count += qGray(image.pixel(x, y)) > 90;
        }
        return count;
    };
    const QRectF label = sceneRect(testenv::findItem<ui::Text>(box(), QStringLiteral("sendLabel")));
    const QRectF header = sceneRect(testenv::findItem<ui::Text>(box(), QStringLiteral("clipboardLabel")));
    EXPECT_GT(light(label), 20) << "\"Send\" is drawn";
    EXPECT_GT(light(header), 10) << "\"CLIPBOARD\" is drawn";
    // Between the label and the header lies only the panel's dark fill and the divider line.
    const QRectF gap(label.left(), label.bottom() + 1, label.width(), header.top() - label.bottom() - 2);
    ASSERT_GT(gap.height(), 10);
    EXPECT_LT(light(gap), 5);
}

TEST_F(BoxTabLayout, ThePanelGrowsWithTheClipboardAndAShortScreenTakesItFromTheSection)
{
    fill(10);
    ClipboardSection* section = box()->clipboardSection();
    section->hover(true);
    testenv::scheduler().advance(2.0);
    settle();
    EXPECT_EQ(panel->body->derived().size.centerHeight, 350 + 1 + 350);

    // A screen whose free part ends 600 points down: the grown section
    // scrolls in what is left, but never shrinks below its collapsed height.
    root().visibleHeight.set(600);
    settle();
    EXPECT_EQ(panel->body->derived().size.centerHeight, 595);
    EXPECT_EQ(section->size().height(), 595 - 350 - 1);
    EXPECT_NEAR(sceneRect(section).bottom(), 595, 0.5);
    root().visibleHeight.set(400);
    settle();
    EXPECT_EQ(panel->body->derived().size.centerHeight, 395);
    EXPECT_EQ(section->size().height(), ClipboardSection::collapsedHeight);
    EXPECT_NEAR(sceneRect(section).bottom(), 395, 0.5);
    root().visibleHeight.set(1e9);

    // Switching the section off while it is grown gives the list its own height back.
    root().settingsManager().setEnableClipboardBox(false);
    settle();
    EXPECT_FALSE(root().boxClipboardExpanded());
    EXPECT_EQ(panel->body->derived().size.centerHeight, 350);
    root().settingsManager().setEnableClipboardBox(true);
    settle();
    EXPECT_EQ(panel->body->derived().size.centerHeight, 350 + 1 + 150) << "a new section starts collapsed";

    // The editor keeps its own size, over a panel laid out without overlap.
    box()->openEditor();
    settle();
    EXPECT_EQ(panel->body->derived().size, (panel::PanelSize{450, 290, 320}));
    EXPECT_TRUE(box()->editorOverlay());
}


TEST_F(BoxTabLayout, WhileThePanelSpringsOnlyTheSectionMoves)
{
    fill(4);
    ui::Animator::setEnabled(true);
    ClipboardSection* section = box()->clipboardSection();
    auto* divider = testenv::findItem<ui::View>(box(), QStringLiteral("clipboardDivider"));
    for (const bool grow : {true, false}) {
        section->hover(grow);
        testenv::scheduler().advance(grow ? 2.0 : 0.0);
        qreal lowest = 1e9;
        qreal highest = 0;
        for (int frame = 0; frame < 60; ++frame) {
            testenv::scheduler().advance(1.0 / 60);
            const qreal bottom = panel->body->outline().boundingRect().bottom();
            lowest = std::min(lowest, bottom);
            highest = std::max(highest, bottom);
            EXPECT_EQ(sceneRect(divider).top(), 260) << (grow ? "growing, " : "shrinking, ") << frame;
            EXPECT_NEAR(sceneRect(section).bottom(), bottom, 0.5) << (grow ? "growing, " : "shrinking, ") << frame;
        }
        // The spring overshoots on the way out and on the way back.
        EXPECT_GT(highest, grow ? 611 : 411);
        EXPECT_LT(lowest, grow ? 611 : 411);
    }
    ui::Animator::setEnabled(false);
}
