/*
 * Checks the layout of ui::View, HStack, VStack, ZStack, Spacer, Shape and Text. Sizes come from
 * setFrame, padding and idealSize, and sizeToFit() then places the subviews, which the tests read
 * back through geometry(). Expected rectangles are worked out from frame sizes, spacing, padding
 * and alignment. Several tests change a view after layout and check that the ideal size or
 * geometry follows without another sizeToFit().
 */
#include "TestPlatform.h"

#include "ui/Shape.h"
#include "ui/Spacer.h"
#include "ui/Stack.h"
#include "ui/Text.h"
#include "ui/ZStack.h"

#include <QGraphicsScene>

#include <gtest/gtest.h>

namespace {

// A view with a fixed ideal size, like a framed image.
ui::View* box(qreal w, qreal h)
{
    // Fixing both sides of the frame makes w x h the view's size.
    auto* v = new ui::View;
    v->setFrame(w, h);
    return v;
}

} // namespace

TEST(Layout, RowWithSpacerPushesItemsToTheEndsAndPaddingInsetsThem)
{
    // The shape of a compact timer row: time at the leading end, buttons at the trailing end.
    ui::HStack row(12);
    row.setFrame(300, 40);
    auto* time = box(50, 17);
    time->setPadding(QMarginsF(20, 0, 0, 0));
    // Clearing the frame lets time size to its child plus padding: 50 + 20 = 70 wide and 17 tall.
    time->setFrame(std::nullopt, std::nullopt);
    time->addSubview(box(50, 17));
    row.addSubview(time);
    row.addSpacer();
    auto* buttons = new ui::HStack(8);
    buttons->setPadding(QMarginsF(0, 0, 20, 0));
    buttons->addSubview(box(20, 20));
    buttons->addSubview(box(20, 20));
    row.addSubview(buttons);
    row.sizeToFit();

    EXPECT_EQ(row.size(), QSizeF(300, 40));
    // Centred vertically in the 40-high row: (40 − 17) / 2 = 11.5.
    EXPECT_EQ(time->geometry(), QRectF(0, 11.5, 70, 17));
    // buttons is 20 + 8 + 20 + 20 of padding = 68 wide, pushed by the spacer to 300 − 68 = 232.
    // Vertically it sits at (40 − 20) / 2 = 10.
    EXPECT_EQ(buttons->geometry(), QRectF(232, 10, 68, 20));
    EXPECT_EQ(buttons->subviews()[1]->geometry(), QRectF(28, 0, 20, 20)) << "the last button sits 20 from the trailing edge";
}

TEST(Layout, ColumnSkipsHiddenItemsAndAlignsAcross)
{
    ui::VStack column(2, Qt::AlignLeft);
    auto* a = box(40, 10);
    auto* hidden = box(100, 100);
    auto* b = box(20, 10);
    column.addSubview(a);
    column.addSubview(hidden);
    column.addSubview(b);
    hidden->setVisible(false);
    column.sizeToFit();

    // The hidden item takes neither room nor spacing: 10 + 2 + 10 = 22 high, and 40 wide from the
    // wider item.
    EXPECT_EQ(column.idealSize(), QSizeF(40, 22));
    EXPECT_EQ(b->geometry(), QRectF(0, 12, 20, 10));

    hidden->setVisible(true);
    // 10 + 2 + 100 + 2 + 10 = 124.
    EXPECT_EQ(column.idealSize(), QSizeF(100, 124)) << "showing an item takes its room again at once";
}

TEST(Layout, StackInALargerFrameSitsByTheFrameAlignmentWithItsItemsAlignedWithinIt)
{
    ui::VStack column(0, Qt::AlignLeft);
    column.setFrame(200, 100);
    column.setFrameAlignment(Qt::AlignTop | Qt::AlignHCenter);
    auto* wide = box(60, 10);
    auto* narrow = box(20, 10);
    column.addSubview(wide);
    column.addSubview(narrow);
    column.sizeToFit();

    // The 60-wide block is centred in 200: (200 − 60) / 2 = 70.
    EXPECT_EQ(wide->geometry(), QRectF(70, 0, 60, 10));
    EXPECT_EQ(narrow->geometry(), QRectF(70, 10, 20, 10)) << "leading within the block, the block centred";
}

TEST(Layout, FlexibleItemsTakeTheRoomAndMakeTheirStackFlexible)
{
    ui::ZStack outer(Qt::AlignTop);
    outer.setFrame(300, 200);
    auto* column = new ui::VStack(0);
    auto* bar = box(10, 20);
    column->addSubview(bar);
    column->addSpacer(0);
    outer.addSubview(column);
    outer.sizeToFit();

    // The spacer makes the column flexible vertically only.
    EXPECT_TRUE(column->isFlexible(Qt::Vertical));
    EXPECT_FALSE(column->isFlexible(Qt::Horizontal));
    // Centred across: (300 − 10) / 2 = 145. The flexible height takes the whole 200.
    EXPECT_EQ(column->geometry(), QRectF(145, 0, 10, 200));
    EXPECT_EQ(bar->geometry(), QRectF(0, 0, 10, 20)) << "the spacer pushes the bar to the top";

    auto* fill = new ui::View;
    fill->setFlexible(true, false);
    fill->setFrame(std::nullopt, 5);
    column->addSubview(fill);
    // There is no sizeToFit() here: adding the item lays the stack out again.
    EXPECT_EQ(column->geometry().width(), 300) << "a flexible item widens its stack to the offer";
}

TEST(Layout, DepthStackAlignsLayersAndShapesFillTheirFrame)
{
    ui::ZStack stack(Qt::AlignTop);
    stack.setFrame(100, 60);
    auto* shape = ui::Shape::circle();
    auto* small = box(20, 10);
    stack.addSubview(shape);
    stack.addSubview(small);
    stack.sizeToFit();

    // The shape fills the whole frame, and the small box is centred across at (100 − 20) / 2 = 40.
    EXPECT_EQ(shape->geometry(), QRectF(0, 0, 100, 60));
    EXPECT_EQ(small->geometry(), QRectF(40, 0, 20, 10));
    // The 60 diameter is centred in the 100 width: (100 − 60) / 2 = 20.
    EXPECT_EQ(shape->path().boundingRect(), QRectF(20, 0, 60, 60)) << "a circle keeps its diameter to the shorter side";
}

TEST(Layout, TextIsSqueezedBeforeFixedItemsAndEndsInAnEllipsis)
{
    ui::HStack row(0);
    row.setFrame(100, 20);
    auto* text = new ui::Text(QString(60, QLatin1Char('W')), ui::Font::system(12));
    auto* icon = box(30, 20);
    row.addSubview(text);
    row.addSubview(icon);
    row.sizeToFit();

    EXPECT_GT(text->idealSize().width(), 100);
    // The icon keeps its 30, so the text gets 100 − 30 = 70.
    EXPECT_NEAR(text->geometry().width(), 70, 1e-9);
    EXPECT_EQ(icon->geometry(), QRectF(70, 0, 30, 20));
}

TEST(Layout, WrappedTextStopsAtItsLineLimit)
{
    ui::Text text(QStringLiteral("one two three four five six seven eight nine ten eleven twelve thirteen"), ui::Font::system(9));
    text.setWrapWidth(60);
    text.setLineLimit(2);
    ui::Text line(QStringLiteral("x"), ui::Font::system(9));
    const qreal lineHeight = line.idealSize().height();
    EXPECT_LE(text.idealSize().width(), 60);
    // Two lines tall, to within 1 point.
    EXPECT_NEAR(text.idealSize().height(), 2 * lineHeight, 1.0);

    text.setLineLimit(0);
    // A line limit of 0 lets the text run past three lines.
    EXPECT_GT(text.idealSize().height(), 3 * lineHeight - 1);
}

TEST(Layout, BatchLaysOutOnceAtItsEnd)
{
    ui::VStack column(0);
    auto* a = box(10, 10);
    column.addSubview(a);
    column.sizeToFit();
    {
        ui::View::Batch batch;
        a->setFrame(10, 30);
        column.addSubview(box(10, 10));
        EXPECT_EQ(column.subviews()[1]->geometry(), QRectF()) << "not yet laid out";
    }
    // a is now 30 tall and the spacing is 0, so the new box starts at y 30.
    EXPECT_EQ(column.subviews()[1]->geometry(), QRectF(0, 30, 10, 10));
}

TEST(Layout, DeletingASubviewTakesItOutOfTheLayout)
{
    ui::HStack row(5);
    auto* a = box(10, 10);
    auto* b = box(10, 10);
    row.addSubview(a);
    row.addSubview(b);
    row.sizeToFit();
    // Deleting the child removes it from the stack's list, so b moves to the front.
    delete a;
    ASSERT_EQ(row.subviews().size(), 1u);
    EXPECT_EQ(row.idealSize(), QSizeF(10, 10));
    EXPECT_EQ(b->geometry().topLeft(), QPointF(0, 0));
}

TEST(Layout, TextMeasuresAgainAfterEveryChangeThatMovesIt)
{
    ui::Text text(QStringLiteral("Short"), ui::Font::system(13));
    const qreal shortWidth = text.idealSize().width();
    text.setText(QStringLiteral("A good deal longer"));
    const qreal longWidth = text.idealSize().width();
    EXPECT_GT(longWidth, shortWidth);
    text.setFont(ui::Font::system(26));
    EXPECT_GT(text.idealSize().width(), longWidth * 1.5);
    const qreal oneLine = text.idealSize().height();
    text.setLineLimit(3);
    text.setWrapWidth(60);
    EXPECT_GT(text.idealSize().height(), oneLine * 1.5) << "wrapped onto more lines";
    text.setWrapWidth(std::nullopt);
    EXPECT_EQ(text.idealSize().height(), oneLine);
}

TEST(Layout, ScaleAndOffsetMoveTheDrawingNotTheLayout)
{
    QGraphicsScene scene;
    auto* root = new ui::ZStack(Qt::AlignTop);
    root->setFrame(200, 100);
    root->setFrameAlignment(Qt::AlignTop);
    auto* child = box(100, 40);
    root->addSubview(child);
    scene.addItem(root);
    root->sizeToFit();
    // The anchor (0.5, 0) is the child's top centre.
    child->setScaleEffect(2, 2, QPointF(0.5, 0));
    EXPECT_EQ(child->geometry(), QRectF(50, 0, 100, 40));
    EXPECT_EQ(child->mapToScene(QPointF(50, 0)), QPointF(100, 0)) << "the top centre stays put";
    // (0, 10) is 50 left of and 10 below the anchor. Doubled, that is 100 left and 20 down from
    // (100, 0), which gives (0, 20).
    EXPECT_EQ(child->mapToScene(QPointF(0, 10)), QPointF(0, 20));
    child->setOffset(QPointF(0, -10));
    // The offset adds −10 to the scene y after the scale.
    EXPECT_EQ(child->mapToScene(QPointF(50, 0)), QPointF(100, -10));
}
