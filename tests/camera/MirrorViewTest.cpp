/*
 * Checks MirrorView, the scene item that draws the session's current frame. The static fillSource
 * crop is checked against worked sizes. The Preview fixture puts a 160 x 90 view in a scene, sends
 * frames through the fake capture and renders the scene to read pixels back. Frames reach the view
 * only after runPending, frames queued before one run collapse into a single delivery, and a
 * hidden view causes no scene change.
 */
#include "FakeDesktop.h"
#include "FakeScheduler.h"
#include "TestPlatform.h"

#include "camera/CameraManager.h"
#include "camera/MirrorView.h"

#include <QCoreApplication>
#include <QGraphicsScene>
#include <QPainter>

#include <gtest/gtest.h>

namespace {
// Left half red, right half blue, a green band at the top.
QImage testPicture(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    QPainter p(&image);
    p.fillRect(0, 0, width / 2, height, Qt::red);
    p.fillRect(width / 2, 0, width - width / 2, height, Qt::blue);
    // The band is painted last, so it covers the top 9 of 90 rows across both halves. Row 2 is
    // therefore green.
    p.fillRect(0, 0, width, height / 10, Qt::green);
    return image;
}

struct Preview : testing::Test {
    Preview()
    {
        // Pending configuration is flushed before the view is made, so the view's own start is the
        // next queued work.
        testenv::scheduler().runPending();
        view = new MirrorView(camera);
        view->setGeometry(0, 0, 160, 90);
        scene.addItem(view);
    }
    QImage render()
    {
        QImage out(160, 90, QImage::Format_ARGB32_Premultiplied);
        // The output starts transparent, so a black pixel can only come from the view itself.
        out.fill(Qt::transparent);
        QPainter p(&out);
        scene.render(&p, QRectF(0, 0, 160, 90), QRectF(0, 0, 160, 90));
        return out;
    }

    CameraManager camera;
    QGraphicsScene scene{0, 0, 160, 90};
    MirrorView* view;
};
} // namespace

TEST(MirrorViewFill, TheSourceKeepsTheAspectAndCropsTheOverflowEvenly)
{
    const struct {
        QSizeF picture, view;
        QRectF source;
    } cases[] = {
        {{1280, 720}, {590, 450}, {QPointF(168, 0), QSizeF(944, 720)}},
        {{640, 480}, {640, 240}, {QPointF(0, 120), QSizeF(640, 240)}},
        {{100, 100}, {50, 50}, {QPointF(0, 0), QSizeF(100, 100)}},
        {{0, 0}, {50, 50}, {}},
        {{100, 100}, {0, 50}, {}},
    };
    for (const auto& c : cases) {
        const QRectF source = MirrorView::fillSource(c.picture, c.view);
        EXPECT_NEAR(source.x(), c.source.x(), 0.5);
        EXPECT_NEAR(source.y(), c.source.y(), 0.5);
        EXPECT_NEAR(source.width(), c.source.width(), 0.5);
        EXPECT_NEAR(source.height(), c.source.height(), 0.5);
    }
}

TEST_F(Preview, StartsTheSessionAndShowsBlackUntilAFrameArrivesOnALaterTurn)
{
    testenv::scheduler().runPending();
    EXPECT_TRUE(testenv::capture().running) << "making the view starts the session";
    EXPECT_EQ(QColor(render().pixel(80, 45)), QColor(Qt::black));

    // fillSource takes 160 x 90 at x 80 from this picture. The seam at picture x 160 lands at view
    // x 80.
    testenv::capture().sendFrame(testPicture(320, 90));
    EXPECT_EQ(QColor(render().pixel(80, 45)), QColor(Qt::black)) << "frames reach the main thread on a later turn";
    testenv::scheduler().runPending();
    const QImage shown = render();
    // 320 x 90 fills 160 x 90 at half size: the middle half of the picture, the seam in the middle.
    EXPECT_EQ(QColor(shown.pixel(40, 45)), QColor(Qt::red));
    EXPECT_EQ(QColor(shown.pixel(120, 45)), QColor(Qt::blue));
    EXPECT_EQ(QColor(shown.pixel(80, 2)), QColor(Qt::green));

    // The picture ends (the session stopped or the camera went): black again, no frozen frame.
    camera.stop();
    testenv::scheduler().runPending();
    EXPECT_EQ(QColor(render().pixel(40, 45)), QColor(Qt::black));
}

TEST_F(Preview, OnlyTheNewestOfManyFramesIsHandedOverAndAHiddenViewDrawsNothing)
{
    testenv::scheduler().runPending();
    int deliveries = 0;
    const int id = camera.session().addFrameHandler([&deliveries](const QImage&) { ++deliveries; });
    // All five frames arrive before one run, so a handler sees one delivery and the view keeps the
    // last frame, 16 + 4 = 20 wide.
    for (int i = 0; i < 5; ++i)
        testenv::capture().sendFrame(testPicture(16 + i, 9));
    testenv::scheduler().runPending();
    EXPECT_EQ(deliveries, 1);
    EXPECT_EQ(view->frame().width(), 20);
    camera.session().removeFrameHandler(id);

    render();
    int changes = 0;
    QObject::connect(&scene, &QGraphicsScene::changed, &scene, [&changes] { ++changes; });
    view->hide();
    QCoreApplication::processEvents();
    // The counter is reset after the hide has been processed, so only changes from the new frame
    // are counted.
    changes = 0;
    testenv::capture().sendFrame(testPicture(32, 18));
    testenv::scheduler().runPending();
    QCoreApplication::processEvents();
    EXPECT_EQ(changes, 0) << "no repaint while hidden";
    view->show();
    QCoreApplication::processEvents();
    EXPECT_GT(changes, 0) << "the newest frame once shown again";
    EXPECT_EQ(view->frame().width(), 32);
}

TEST_F(Preview, AViewLetsGoOfTheSessionsPictureWhenDeletedButLeavesTheSessionRunning)
{
    testenv::scheduler().runPending();
    // The single handler is the view's own. Deleting the view removes it without stopping the
    // session.
    EXPECT_EQ(testenv::capture().frameHandlerCount(), 1);
    delete view;
    EXPECT_EQ(testenv::capture().frameHandlerCount(), 0);
    testenv::capture().sendFrame(testPicture(16, 9));
    testenv::scheduler().runPending();
    EXPECT_TRUE(testenv::capture().running);
}
