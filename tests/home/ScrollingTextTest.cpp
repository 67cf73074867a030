/*
 * Tests the marquee text item against the test scheduler's clock: when it starts scrolling, how
 * its offset moves through hold, slide and restart, and how text, width, visibility and scene
 * changes affect it. Views are placed in a 400 by 60 stage scene; time().advance fires every timer
 * due, so an offset read right after an advance shows the position at that moment. Other tests
 * count repaints and render the scene to check the text draws as one line inside its own width.
 * widthOf measures text with a temporary item that is never added to a scene.
 */
#include "FakeScheduler.h"
#include "Stage.h"
#include "TestPlatform.h"

#include "home/ScrollingText.h"

#include <QApplication>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Counts its paints, as the screen asks for them.
class CountingText : public ScrollingText {
public:
    using ScrollingText::ScrollingText;
    // Counts each paint call before passing it on, so a test can compare paints with pixels moved.
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override
    {
        ++paints;
        ScrollingText::paint(painter, option, widget);
    }
    int paints = 0;
};

const QString longTitle = QStringLiteral("A title far too long for a hundred points of room");

class ScrollingTextTest : public testing::Test {
protected:
    FakeScheduler& time() { return testenv::scheduler(); }
    // A view of the text in a container of the given width, on screen.
    CountingText* show(const QString& text, qreal containerWidth)
    {
        auto* view = new CountingText(text);
        stage.scene.addItem(view);
        view->setGeometry(QRectF(0, 0, containerWidth, 14));
        return view;
    }
    static qreal widthOf(const QString& text) { return ScrollingText(text).textWidth(); }

    testenv::Stage stage{QSize(400, 60)};
};

} // namespace

TEST_F(ScrollingTextTest, MarqueeStartsOnlyWhenTheTextOverflowsByMoreThanTenPoints)
{
    const qreal w = widthOf(longTitle);
    // The title must be wide enough that even the narrowest container, w - 40, still has a
    // positive width.
    ASSERT_GT(w, 150);
    struct Case {
        qreal overflow;
        bool scrolls;
    };
    // The container is w - overflow wide: an overflow of exactly 10 must not scroll, 10.5 must,
    // and a negative value leaves spare room.
    for (const Case c : {Case{-30, false}, Case{0, false}, Case{10, false}, Case{10.5, true}, Case{40, true}}) {
        SCOPED_TRACE(c.overflow);
        auto* view = show(longTitle, w - c.overflow);
        EXPECT_EQ(view->isScrolling(), c.scrolls);
        // Three seconds is past the two-second hold, so a scrolling view has moved below zero by
        // now.
        time().advance(3);
        EXPECT_EQ(view->offset() < 0, c.scrolls);
        // Each case's view is deleted so its timers do not run during the next case.
        delete view;
    }
    // Empty text measures zero and never scrolls, even in a 100-point container.
    auto* empty = show(QString(), 100);
    EXPECT_DOUBLE_EQ(empty->textWidth(), 0);
    EXPECT_FALSE(empty->isScrolling());
}

TEST_F(ScrollingTextTest, HoldsTwoSecondsSlidesPastItsEndAndStartsOver)
{
    const qreal w = widthOf(longTitle);
    auto* view = show(longTitle, 100);
    // Seconds the slide takes, found from the text width and pointsPerSecond; over that time the
    // offset travels to -(w + 50), past the text's end.
    const double slide = w / ScrollingText::pointsPerSecond;
    const qreal distance = w + 50;
    // It moves a pixel at a time.
    const qreal frameStep = 1.01;

    time().advance(1.9);
    EXPECT_DOUBLE_EQ(view->offset(), 0) << "held at the leading edge";
    // Two seconds of hold and half the slide put the offset near half the distance, within one
    // pixel step.
    time().advance(0.1 + slide / 2);
    EXPECT_NEAR(view->offset(), -distance / 2, frameStep);
    time().advance(slide / 2 - 0.05);
    EXPECT_NEAR(view->offset(), -distance * (slide - 0.05) / slide, frameStep);
    // Just before the slide ends the offset is still near its end; 0.1 seconds later it is back at
    // 0 instead of staying at the far end.
    time().advance(0.1);
    EXPECT_DOUBLE_EQ(view->offset(), 0) << "back at the start";
    time().advance(1.8);
    EXPECT_DOUBLE_EQ(view->offset(), 0) << "the next cycle holds again";
    time().advance(0.5);
    EXPECT_LT(view->offset(), 0);
}

TEST_F(ScrollingTextTest, ATextChangePutsTheNewTextAtTheStartAndChecksItAgain)
{
    auto* view = show(longTitle, 100);
    time().advance(3);
    ASSERT_LT(view->offset(), 0);

    // Setting text resets the offset at once and checks overflow again; "Short" fits in 100
    // points, so scrolling stops.
    view->setText("Short");
    EXPECT_DOUBLE_EQ(view->offset(), 0) << "at once";
    time().advance(5);
    EXPECT_FALSE(view->isScrolling());
    EXPECT_DOUBLE_EQ(view->offset(), 0);

    view->setText(longTitle + " again");
    EXPECT_TRUE(view->isScrolling());
    time().advance(1.9);
    EXPECT_DOUBLE_EQ(view->offset(), 0) << "a new text holds before it moves";
    time().advance(0.5);
    EXPECT_LT(view->offset(), 0);
}

TEST_F(ScrollingTextTest, AContainerWidthChangeAloneNeitherStartsNorStops)
{
    const qreal w = widthOf(longTitle);
    // The text fits with 20 points to spare, and narrowing the container afterwards must not start
    // scrolling.
    auto* still = show(longTitle, w + 20);
    still->setGeometry(QRectF(0, 0, 100, 14));
    time().advance(4);
    EXPECT_FALSE(still->isScrolling());
    EXPECT_DOUBLE_EQ(still->offset(), 0);

    auto* moving = show(longTitle, 100);
    time().advance(3);
    // Widening a scrolling view so the text fits does not stop it; its offset keeps moving past
    // -10.
    moving->setGeometry(QRectF(0, 0, w + 20, 14));
    time().advance(0.5);
    EXPECT_TRUE(moving->isScrolling());
    EXPECT_LT(moving->offset(), -10);
}

TEST_F(ScrollingTextTest, NothingRunsWhileHiddenAndShowingAgainStartsAfresh)
{
    auto* view = show(longTitle, 100);
    time().advance(3);
    // While sliding, exactly one timer waits: the next step of the slide.
    ASSERT_EQ(time().pendingCount(), 1) << "the slide's own pace";

    // Hiding cancels both the slide step and any hold timer.
    view->hide();
    EXPECT_FALSE(view->isScrolling());
    EXPECT_EQ(time().pendingCount(), 0) << "no slide, no hold";
    time().advance(5);
    EXPECT_DOUBLE_EQ(view->offset(), 0);

    view->show();
    EXPECT_TRUE(view->isScrolling());
    time().advance(1.9);
    EXPECT_DOUBLE_EQ(view->offset(), 0);
    time().advance(0.5);
    EXPECT_LT(view->offset(), 0);

    // Leaving the scene stops it too.
    stage.scene.removeItem(view);
    EXPECT_EQ(time().pendingCount(), 0);
    delete view;
}

TEST_F(ScrollingTextTest, RepaintsOncePerDevicePixelMovedAndOnlyInsideItsWidth)
{
    auto* view = show(longTitle, 100);
    // At x 50 its 100-point box covers columns 50 to 149 of the 400-wide render below.
    view->setPos(50, 10);
    time().advance(2.5);
    // Paints queued before counting starts are flushed here, so only paints caused by the next
    // second of sliding are counted.
    QApplication::processEvents();
    view->paints = 0;
    // One second of sliding, looked at 60 times: about 20 points of motion.
    const qreal before = view->offset();
    for (int frame = 0; frame < 60; ++frame) {
        time().advance(1.0 / 60);
        QApplication::processEvents();
    }
    const double moved = before - view->offset();
    EXPECT_GT(moved, 15);
    // Allows two paints either side of one per pixel moved; painting on every one of the 60 frames
    // would go over this bound.
    EXPECT_LE(view->paints, std::ceil(moved) + 2) << "a paint per pixel of motion, not per frame";
    EXPECT_GE(view->paints, std::floor(moved) - 2);

    // What it draws stays inside its own width.
    QImage image(400, 60, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    QPainter p(&image);
    stage.scene.render(&p, QRectF(0, 0, 400, 60), QRectF(0, 0, 400, 60));
    p.end();
    int inside = 0;
    int outside = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 400; ++x) {
            // Against the black fill a gray value above 60 counts as lit; any lit pixel outside
            // columns 50 to 149 means text drew past its width.
            const bool lit = qGray(image.pixel(x, y)) > 60;
            (x >= 50 && x < 150 ? inside : outside) += lit ? 1 : 0;
        }
    EXPECT_GT(inside, 50);
    EXPECT_EQ(outside, 0);
}

TEST_F(ScrollingTextTest, HugeAndMultiLineTitlesStayOneLineOfPlainText)
{
    QString huge;
    // Each of 500 pieces adds a newline and markup, so the title is over 5000 characters long.
    for (int i = 0; i < 500; ++i)
        huge += QStringLiteral("Line %1\n<b>").arg(i);
    ASSERT_GT(huge.size(), 5000);
    auto* view = show(huge, 100);
    EXPECT_TRUE(std::isfinite(view->textWidth()));
    EXPECT_GT(view->textWidth(), 1000);
    // Newlines do not wrap the text onto more lines, so the item stays under 30 points high.
    EXPECT_LT(view->boundingRect().height(), 30) << "one line";
    EXPECT_TRUE(view->isScrolling());
    // Shown as written, markup and all.
    EXPECT_GT(widthOf("<b>Bold</b>"), widthOf("Bold") + 10);
    // No expectation follows: rendering after a minute of sliding through a very long text just
    // has to complete.
    time().advance(60);
    QImage image(400, 60, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    stage.scene.render(&p);
}
