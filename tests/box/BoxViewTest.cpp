/*
 * Exercises the box panel view through real clicks, keys and scroll events: its empty state and
 * clear-all button, the clipboard section with its editor overlay, swipe and drag dismissal,
 * pasting, sharing, drops, the send window and a list that builds only the rows in sight. Each
 * test runs on BoxViewFixture, which places a BoxView of a chosen size in a scene, fills the box
 * folder and drives the test clock. Much of the view's work only shows after clock().runPending()
 * or clock().advance(), so those calls come between an action and its checks. Static helpers of
 * BoxView are first checked on tables of cases and then through the shown panel. HeldProvider lets
 * a test decide the order in which asynchronous providers complete.
 */
#include "BoxViewFixture.h"

#include "FakeInputMonitors.h"

#include "box/BoxItemList.h"
#include "box/BoxRows.h"
#include "box/ClipboardEditorOverlay.h"
#include "box/ClipboardSection.h"
#include "box/FileRowView.h"
#include "box/SendTile.h"
#include "platform/ItemProvider.h"
#include "ui/FileDropArea.h"
#include "ui/Menu.h"
#include "ui/ScrollView.h"
#include "ui/TapArea.h"
#include "ui/Text.h"
#include "ui/TextEditor.h"

#include <QAction>
#include <QGraphicsBlurEffect>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QSignalSpy>

using Phase = platform::ScrollEvent::Phase;

namespace {

// A provider that answers only when the test says so, from the test's thread.
class HeldProvider : public platform::ItemProvider {
public:
    // An empty optional makes answer() report an error instead of data.
    explicit HeldProvider(std::optional<QByteArray> data) : data_(std::move(data)) {}
    // Claims every type, so each load request reaches loadDataRepresentation.
    bool hasItemConformingTo(const QString&) const override { return true; }
    // Keeps the completion instead of calling it, so nothing finishes until the test calls
    // answer().
    void loadDataRepresentation(const QString&, LoadCompletion completion) override { completion_ = std::move(completion); }
    // Calls the stored completion with the data, or with no data and a "no data" error when data_
    // is empty; it must come after loadDataRepresentation, because completion_ is empty until
    // then.
    void answer() { completion_(data_, data_ ? std::nullopt : std::optional<QString>("no data")); }

private:
    std::optional<QByteArray> data_;
    LoadCompletion completion_;
};

// Builds a local-file URL from a UTF-8 path, so expected share lists compare equal to the view's
// own URLs.
QUrl fileUrl(const char* path)
{
    return QUrl::fromLocalFile(QString::fromUtf8(path));
}

class BoxPanel : public BoxViewFixture {
protected:
    // Reads the last shown menu as text, one line per action, with " (off)" after disabled ones,
    // and closes it; with no menu the list is empty.
    QStringList menuLines()
    {
        QStringList lines;
        if (QMenu* menu = ui::lastMenu()) {
            for (QAction* action : menu->actions())
                lines << action->text() + (action->isEnabled() ? "" : " (off)");
            menu->close();
        }
        return lines;
    }
};

} // namespace

// Starts empty, adds one file, then clears all, checking that the empty state and the clear-all
// button swap places at each step.
TEST_F(BoxPanel, AnEmptyBoxShowsHeldFilesAndTheFirstFileBringsItsRowAndClearAll)
{
    show();
    EXPECT_TRUE(find<ui::View>("emptyState")->isVisible());
    EXPECT_FALSE(view->clearAllButton()->isVisible());

    fill({"report.pdf"});
    EXPECT_FALSE(find<ui::View>("emptyState")->isVisible());
    auto* row = find<FileRowView>("FileRowView");
    ASSERT_TRUE(row);
    EXPECT_EQ(testenv::findItem<ui::Text>(row, "fileName")->text(), QStringLiteral("report.pdf"));
    ASSERT_TRUE(view->clearAllButton()->isVisible());

    // Clear all moves the files to the trash rather than deleting them; the move and the relisting
    // finish on the queue, which is why runPending comes before the checks.
    click(view->clearAllButton());
    clock().runPending();
    EXPECT_EQ(testenv::trash().moved, QStringList{"report.pdf"});
    EXPECT_FALSE(view->clearAllButton()->isVisible());
    EXPECT_TRUE(find<ui::View>("emptyState")->isVisible());
}

TEST_F(BoxPanel, TheClipboardSectionFollowsItsSettingAndTheListTakesTheFreedRoom)
{
    // 291 is 140 for the empty list, 1 for the divider and 150 for the collapsed section, the same
    // split the growing test spells out.
    show(QSizeF(350, 291));
    ASSERT_TRUE(view->clipboardSection());
    EXPECT_TRUE(find<ui::View>("clipboardDivider"));
    EXPECT_EQ(view->clipboardSection()->size().height(), ClipboardSection::collapsedHeight);
    const qreal withSection = view->itemList()->size().height();

    // The section reaches the panel's very bottom edge, 291, with no gap under it.
    EXPECT_NEAR(view->clipboardSection()->mapRectToItem(view, view->clipboardSection()->rect()).bottom(), 291, 0.5)
        << "the clipboard's dark band fills the panel's pointed bottom";

    // Turning the setting off removes the section and the divider at once, with no queue run in
    // between; the list then grows until it ends outlineDip above the bottom.
    settings->setEnableClipboardBox(false);
    EXPECT_FALSE(view->clipboardSection());
    EXPECT_FALSE(find<ui::View>("clipboardDivider"));
    EXPECT_GT(view->itemList()->size().height(), withSection);
    EXPECT_NEAR(view->itemList()->mapRectToItem(view, view->itemList()->rect()).bottom(), 291 - BoxView::outlineDip, 0.5)
        << "without it, rows end where the panel's sides do";

    settings->setEnableClipboardBox(true);
    EXPECT_TRUE(view->clipboardSection());
}

// The cases show the rule: only a scroll that begins a gesture or begins momentum counts; 20
// points sideways is not enough while 25 is; and twice the vertical distance must stay below the
// sideways one, so 25 by 10 dismisses (20 < 25) and 25 by 13 does not (26).
TEST_F(BoxPanel, TheSwipeRuleNeedsAQuickSidewaysStartOfAGesture)
{
    struct Case {
        double dx, dy;
        Phase phase, momentum;
        bool dismisses;
    };
    const Case cases[] = {
        {25, 10, Phase::began, Phase::none, true},
        {-25, 10, Phase::began, Phase::none, true},
        {25, 13, Phase::began, Phase::none, false}, // 26 is not less than 25
        {18, 5, Phase::began, Phase::none, false},  // left to the scroll catcher
        {20, 0, Phase::began, Phase::none, false},
        {80, 0, Phase::changed, Phase::none, false},
        {80, 0, Phase::none, Phase::began, true},
    };
    // The swipe is built from each case's two distances and two phases, and the message names the
    // distances of a failing case.
    for (const Case& c : cases)
        EXPECT_EQ(BoxView::isDismissSwipe({c.dx, c.dy, c.phase, c.momentum}), c.dismisses) << c.dx << " " << c.dy;
}

// Three panels shown and deleted in turn must leave no monitor behind; with none on screen the
// scroll passes through.
TEST_F(BoxPanel, ExactlyOneSwipeMonitorActsAndOnlyWhileAPanelIsShown)
{
    auto& input = testenv::input();
    for (int i = 0; i < 3; ++i) {
        show();
        delete view; // the tab closes; a new panel comes with the next opening
    }
    EXPECT_TRUE(input.scroll(40, 0, Phase::began)) << "no panel on screen: the swipe goes on";
    clock().runPending();
    EXPECT_EQ(dismissals, 0);

    show();
    // A false return means the monitor swallowed the event; the dismissal itself only runs on the
    // next turn of the queue.
    EXPECT_FALSE(input.scroll(40, 0, Phase::began)) << "swallowed";
    EXPECT_EQ(dismissals, 0) << "dismissed on the next turn";
    clock().runPending();
    EXPECT_EQ(dismissals, 1) << "one monitor, one dismissal";
    // A vertical scroll is left alone, even while a panel is shown.
    EXPECT_TRUE(input.scroll(0, 40, Phase::began));

    // A panel taken off screen but not yet deleted acts no more.
    stage.scene.removeItem(view);
    // Once taken out of the scene the panel no longer swallows or dismisses, although the object
    // still exists.
    EXPECT_TRUE(input.scroll(40, 0, Phase::began));
    clock().runPending();
    EXPECT_EQ(dismissals, 1);
    delete view;
}

TEST_F(BoxPanel, PastedTextBecomesANoteAndAnythingElseFilesNothing)
{
    show();
    // shownPanel() is the way paste reaches the current panel, so it must name this view.
    ASSERT_EQ(BoxView::shownPanel(), view);
    testenv::pasteboard().copyImage(QImage(4, 4, QImage::Format_RGB32));
    view->paste();
    clock().runPending();
    // An image on the pasteboard files nothing.
    EXPECT_TRUE(boxEntries(box).isEmpty());

    testenv::pasteboard().copyText("Pasted words");
    view->paste();
    clock().runPending();
    // Text becomes a note file named from its own words, the seconds() stamp and a .txt extension.
    EXPECT_EQ(boxEntries(box), QStringList{"Pasted words " + seconds() + ".txt"});
}

// shareCollection flattens files and each group's files in list order and leaves text items out.
TEST_F(BoxPanel, TheShareCollectionTakesFilesAndGroupFilesInOrderAndNoText)
{
    const QList<BoxItem> items{BoxItem::file(fileUrl("/box/one")), BoxItem::text(QUuid::createUuid(), "note"),
        BoxItem::group(QUuid::createUuid(), "Trip", {fileUrl("/a"), fileUrl("/b"), fileUrl("/c")})};
    EXPECT_EQ(BoxView::shareCollection(items),
        QList<QUrl>({fileUrl("/box/one"), fileUrl("/a"), fileUrl("/b"), fileUrl("/c")}));
    EXPECT_TRUE(BoxView::shareCollection({BoxItem::text(QUuid::createUuid(), "only text")}).isEmpty());

    show();
    auto& sharing = testenv::sharing();
    manager->setDroppedFiles({BoxItem::text(QUuid::createUuid(), "only text")});
    view->shareBox();
    clock().runPending();
    // With only text in the box there is nothing to share, so no menu opens.
    EXPECT_FALSE(ui::lastMenu()) << "text alone offers nothing";

    manager->setDroppedFiles(items);
    sharing.offered = {{"email", "Email", "envelope"}, {"device", "Bluetooth", "dot.radiowaves.left.and.right"}};
    // A click on the tile's symbol hands the items to the picker, which empties sharingItems; the
    // menu appears within the advanced second.
    click(view->sendTile()->symbolArea());
    clock().advance(1);
    EXPECT_TRUE(view->sharingItems().isEmpty()) << "the picker took them";
    ASSERT_TRUE(ui::lastMenu());
    // The second action is the "device" service; it gets all four URLs, the file's and the group's
    // three.
    ui::lastMenu()->actions().at(1)->trigger();
    ASSERT_EQ(sharing.shared.size(), 1u);
    EXPECT_EQ(sharing.shared[0].first, QStringLiteral("device"));
    EXPECT_EQ(sharing.shared[0].second.size(), 4);
    EXPECT_EQ(menuLines(), QStringList({"Email", "Bluetooth"}));

    sharing.offered.clear();
    view->shareBox();
    clock().runPending();
    // With no services offered the menu holds one disabled line.
    EXPECT_EQ(menuLines(), QStringList{"No Sharing Services (off)"});
    EXPECT_TRUE(sharing.sendWindows.empty()) << "a click shares, it does not open the send window";
}

// Five providers answer out of order; the result must follow the order of answers, leaving out the
// one without data and the one whose bytes are not UTF-8.
TEST_F(BoxPanel, LoadUrlsWaitsForEveryProviderInTheOrderTheyAnswer)
{
    auto first = std::make_shared<HeldProvider>(QByteArray("file:///first"));
    auto notUtf8 = std::make_shared<HeldProvider>(QByteArray("file:///\xff\xfe"));
    auto second = std::make_shared<HeldProvider>(QByteArray("file:///second"));
    auto empty = std::make_shared<HeldProvider>(std::nullopt);
    auto third = std::make_shared<HeldProvider>(QByteArray("file:///third"));
    std::vector<QList<QUrl>> results;
    // The order of answers is third, notUtf8, first, empty, second, so the expected list is third,
    // first, second.
    BoxView::loadUrls({first, notUtf8, second, empty, third}, [&](const QList<QUrl>& urls) { results.push_back(urls); });
    for (auto* provider : {third.get(), notUtf8.get(), first.get(), empty.get()})
        provider->answer();
    clock().runPending();
    EXPECT_TRUE(results.empty()) << "one provider has not answered";
    second->answer();
    // The last answer only queues the completion; it runs on the next runPending.
    EXPECT_TRUE(results.empty()) << "the completion runs on the main queue";
    clock().runPending();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0], QList<QUrl>({QUrl("file:///third"), QUrl("file:///first"), QUrl("file:///second")}));

    // An empty provider list still calls the completion once, with an empty list, through the
    // queue.
    BoxView::loadUrls({}, [&](const QList<QUrl>& urls) { results.push_back(urls); });
    clock().runPending();
    ASSERT_EQ(results.size(), 2u);
    EXPECT_TRUE(results[1].isEmpty());
}

TEST_F(BoxPanel, FilesDroppedOnTheListOrTheZoneAreFiledAndOnTheTileAreShared)
{
    show();
    const QString a = write(outside + QStringLiteral("/a.txt"));
    const QString b = write(outside + QStringLiteral("/b.txt"));
    auto providers = [](const QString& path) {
        return BoxView::Providers{std::make_shared<platform::DataItemProvider>(
            QHash<QString, QByteArray>{{platform::ItemProvider::fileUrlType, QUrl::fromLocalFile(path).toEncoded()}})};
    };
    // The drop area's targeted handler is cleared before the drops.
    view->itemList()->listDropArea()->setOnTargeted({});
    view->dropOnList(providers(a));
    clock().runPending();
    view->dropOnList(providers(b));
    clock().runPending();
    // Both drops are copied into the box, in the order they were dropped.
    EXPECT_EQ(boxEntries(box), QStringList({"a.txt", "b.txt"}));

    // Targeting the skinny zone widens it to skinnyTargetedWidth, and leaving puts skinnyWidth
    // back.
    view->setSkinnyDropTargeted(true);
    EXPECT_EQ(view->itemList()->skinnyZone()->size().width(), BoxItemList::skinnyTargetedWidth);
    view->setSkinnyDropTargeted(false);
    EXPECT_EQ(view->itemList()->skinnyZone()->size().width(), BoxItemList::skinnyWidth);

    // A drop on the tile goes to sharing, not into the box; with no services offered the menu
    // holds only the disabled line.
    view->dropOnTile(providers(a));
    clock().runPending();
    EXPECT_EQ(boxEntries(box).size(), 2) << "dropped on the tile, shared, not stored";
    EXPECT_EQ(menuLines(), QStringList{"No Sharing Services (off)"});
}

TEST_F(BoxPanel, ASidewaysDragOfMoreThanFiftyPointsCloses)
{
    // Only more than 50 points sideways, in either direction, closes; exactly 50 does not.
    for (const auto& [w, closes] : std::vector<std::pair<qreal, bool>>{{50, false}, {51, true}, {-50, false}, {-51, true}, {0, false}})
        EXPECT_EQ(BoxItemList::dismisses(w), closes) << w;
    show();
    auto* area = view->itemList()->listDropArea();
    // The press starts 40 points in and 20 above the bottom of the drop area, so the drag begins
    // on the list.
    const QPoint start = stage.at(area, QPointF(40, area->size().height() - 20));
    QTest::mousePress(stage.view.viewport(), Qt::LeftButton, {}, start);
    QTest::mouseMove(stage.view.viewport(), start + QPoint(30, 40));
    // Ends straight below the start, 0 sideways, despite the 30-point move on the way.
    QTest::mouseRelease(stage.view.viewport(), Qt::LeftButton, {}, start + QPoint(0, 60));
    EXPECT_EQ(dismissals, 0) << "straight down";
    QTest::mousePress(stage.view.viewport(), Qt::LeftButton, {}, start);
    QTest::mouseMove(stage.view.viewport(), start + QPoint(30, 0));
    // Ends 60 points to the side, more than 50, so the panel closes.
    QTest::mouseRelease(stage.view.viewport(), Qt::LeftButton, {}, start + QPoint(60, 0));
    EXPECT_EQ(dismissals, 1);
}

// A drag must rest over the send target for half a second before the send window opens, and
// leaving starts the wait again.
TEST_F(BoxPanel, ARestingDragOpensTheSendWindowOnceAndPlacesItAMomentLater)
{
    show();
    auto& sharing = testenv::sharing();
    view->setDraggingOverAirDrop(true);
    clock().advance(0.4);
    view->setDraggingOverAirDrop(false);
    clock().advance(1);
    EXPECT_TRUE(sharing.sendWindows.empty());

    view->setDraggingOverAirDrop(true);
    clock().advance(0.3);
    view->setDraggingOverAirDrop(false); // leaving and coming back starts the wait again
    view->setDraggingOverAirDrop(true);
    clock().advance(0.4);
    // 0.4 seconds after coming back is not yet enough; 0.1 more reaches the half second.
    EXPECT_TRUE(sharing.sendWindows.empty());
    clock().advance(0.1);
    EXPECT_EQ(sharing.sendWindows.size(), 1u);
    EXPECT_TRUE(testenv::logged("DEBUG: opening AirDrop..."));
    EXPECT_TRUE(sharing.placed.empty());
    clock().advance(0.3);
    ASSERT_EQ(sharing.placed.size(), 1u);
    // The frame is 800 by 600: x is (1512 - 800) / 2 = 356, and y would be 982 / 4 - 300 = -54.5,
    // which gives way to 50.
    EXPECT_EQ(sharing.placed[0], QRect(356, 50, 800, 600)) << "1512 x 982: centred, 245.5 - 300 is negative";
    clock().advance(5);
    // Five more seconds of rest open no second window.
    EXPECT_EQ(sharing.sendWindows.size(), 1u);

    // A failed placement is logged; without a send tool only the first line is.
    sharing.placementError = "The send window (process 7) is not on screen";
    // A double click on the symbol opens the send window, and the placement error that follows is
    // logged.
    doubleClick(view->sendTile()->symbolArea());
    clock().advance(0.5);
    EXPECT_TRUE(testenv::logged("AirDrop Resize Error: The send window (process 7) is not on screen"));
    EXPECT_FALSE(ui::lastMenu()) << "a double click shares nothing";
    // Without the send tool installed, only the opening line is logged and no placement follows.
    sharing.sendWindowInstalled = false;
    testenv::clearLog();
    view->openAirDrop();
    clock().advance(1);
    EXPECT_EQ(testenv::logLines(), QStringList{"DEBUG: opening AirDrop..."});
}

TEST_F(BoxPanel, TheSendWindowFrameIsCentredAQuarterDown)
{
    // The rule these cases show: x centres 800 across the width, and y is a quarter of the height
    // minus 300 but never less than 50; 900 / 4 - 300 = -75 gives 50, 1600 / 4 - 300 = 100, 2400 /
    // 4 - 300 = 300.
    EXPECT_EQ(BoxView::sendWindowFrame(QSize(1440, 900)), QRect(320, 50, 800, 600));
    EXPECT_EQ(BoxView::sendWindowFrame(QSize(2560, 1600)), QRect(880, 100, 800, 600));
    EXPECT_EQ(BoxView::sendWindowFrame(QSize(2560, 2400)), QRect(880, 300, 800, 600));
}

TEST_F(BoxPanel, TheClipboardGrowsAfterTwoSecondsOfRestAndTheEditorPutsItsTextBack)
{
    // An empty box with the section: the panel's 140 points, the divider and 150.
    show(QSizeF(350, 291));
    ClipboardSection* section = view->clipboardSection();
    QSignalSpy asks(view, &BoxView::clipboardExpandedChanged);
    // The section shows BoxManager's placeholder while nothing has been copied yet.
    EXPECT_EQ(section->shownText(), BoxManager::kWaitingForCopy);
    // Saving the placeholder must not file it as a note.
    section->saveToBox();
    clock().runPending();
    EXPECT_TRUE(boxEntries(box).isEmpty()) << "the placeholder is not filed";

    section->hover(true);
    // 1.9 seconds, a leave and a new entry: the wait restarts, so a further 1.9 seconds is still
    // short, and 0.1 more makes the two full seconds.
    clock().advance(1.9);
    section->hover(false);
    section->hover(true);
    clock().advance(1.9);
    EXPECT_FALSE(section->isExpanded()) << "each entry waits two full seconds";
    EXPECT_TRUE(asks.isEmpty());
    clock().advance(0.1);
    EXPECT_TRUE(section->isExpanded());
    ASSERT_EQ(asks.size(), 1);
    EXPECT_TRUE(asks.takeFirst().at(0).toBool()) << "the panel is asked to grow";
    // The panel grows by 200 points; the section fills them, the list stays.
    const QRectF list = view->itemList()->mapRectToItem(view, view->itemList()->rect());
    // The panel grows by 200 points, 291 to 491; the section fills them at expandedHeight while
    // the list keeps its place and size.
    view->setGeometry(QRectF(0, 0, 350, 491));
    EXPECT_EQ(section->size().height(), ClipboardSection::expandedHeight);
    EXPECT_EQ(view->itemList()->mapRectToItem(view, view->itemList()->rect()), list);
    section->hover(false);
    ASSERT_EQ(asks.size(), 1);
    EXPECT_FALSE(asks.takeFirst().at(0).toBool());
    view->setGeometry(QRectF(0, 0, 350, 291));
    EXPECT_EQ(section->size().height(), ClipboardSection::collapsedHeight);

    // In a panel given more than that (the editor's size), the section fills
    // the room below the list's height, and the header stays in sight.
    view->setGeometry(QRectF(0, 0, 350, 320));
    const QRectF grown = section->mapRectToItem(view, section->rect());
    EXPECT_EQ(grown.height(), 320 - 141);
    EXPECT_NEAR(grown.bottom(), 320, 0.5);
    auto* header = find<ui::View>("boxHeader");
    // The header stays at least 38 points down, and the tile's row clips its children so nothing
    // spills over the section.
    EXPECT_GE(header->mapRectToItem(view, header->rect()).top(), 38);
    EXPECT_TRUE(view->sendTile()->parentItem()->flags() & QGraphicsItem::ItemClipsChildrenToShape);
    view->setGeometry(QRectF(0, 0, 350, 291));

    // The scroll indicator shows only while the text is taller than the section.
    auto* indicator = testenv::findItem<ui::View>(section, QStringLiteral("ScrollView.indicator"));
    ASSERT_TRUE(indicator);
    testenv::pasteboard().copyText(QStringLiteral("a line of the clipboard\n").repeated(20));
    // The new pasteboard text reaches the section within half a second; twenty lines are taller
    // than the collapsed section, so the indicator shows.
    clock().advance(0.5);
    EXPECT_TRUE(indicator->isVisible());
    testenv::pasteboard().copyText("copied");
    clock().advance(0.5);
    EXPECT_EQ(section->shownText(), QStringLiteral("copied"));
    EXPECT_FALSE(indicator->isVisible());

    // A double click on the section opens the editor over the content, which is blurred with
    // radius 5 while it is open.
    doubleClick(section);
    ASSERT_TRUE(manager->isEditingClipboard());
    ASSERT_TRUE(view->editorOverlay());
    auto* blur = qobject_cast<QGraphicsBlurEffect*>(view->content()->graphicsEffect());
    ASSERT_TRUE(blur);
    EXPECT_EQ(blur->blurRadius(), 5);
    ui::TextEditor* editor = view->editorOverlay()->editor();
    EXPECT_EQ(editor->text(), QStringLiteral("copied"));
    editor->selectAll();
    editor->insert("edited\nsecond line");
    // Cancel leaves the pasteboard as it was but keeps the typed text as tempClipboardText.
    click(find<ui::Button>("editorCancel"));
    EXPECT_FALSE(manager->isEditingClipboard());
    EXPECT_FALSE(view->content()->graphicsEffect());
    EXPECT_EQ(testenv::pasteboard().string(), QStringLiteral("copied")) << "cancel leaves the pasteboard";
    EXPECT_EQ(manager->tempClipboardText(), QStringLiteral("edited\nsecond line"));

    // Saving "Re: copied" shows the editor opened here with "copied" and its cursor at the start;
    // Save writes it to the pasteboard as a text record and to clipboardContent.
    view->openEditor();
    view->editorOverlay()->editor()->insert("Re: "); // the editor opens at the top
    click(find<ui::Button>("editorSave"));
    EXPECT_FALSE(manager->isEditingClipboard());
    EXPECT_EQ(testenv::pasteboard().writes.last(), QStringLiteral("text:Re: copied"));
    EXPECT_EQ(manager->clipboardContent(), QStringLiteral("Re: copied"));
}

TEST_F(BoxPanel, AClickInsideTheEditorsCardKeepsTheEditAndOnlyTheBackdropBeyondItCancels)
{
    show(QSizeF(450, 320));
    testenv::pasteboard().copyText("copied");
    clock().advance(0.5);
    doubleClick(view->clipboardSection());
    ASSERT_TRUE(view->editorOverlay());
    // Typed into the editor, after a click into its text.
    auto* editor = view->editorOverlay()->editor();
    // A click into the text gives the editor focus, so the keys that follow reach it.
    click(editor, QPointF(30, 15));
    QTest::keyClick(stage.view.viewport(), Qt::Key_End);
    QTest::keyClicks(stage.view.viewport(), " typed");
    ASSERT_EQ(editor->text(), QStringLiteral("copied typed"));

    auto* card = find<ui::View>("editorCard");
    auto* save = find<ui::Button>("editorSave");
    auto* cancel = find<ui::Button>("editorCancel");
    const QRectF buttons = save->mapRectToItem(card, save->rect()) | cancel->mapRectToItem(card, cancel->rect());
    struct Place {
        const char* what;
        QPointF at;
    };
    // Four points inside the card but off both buttons; none of them may end the edit.
    const Place inside[] = {
        {"beside the save button", QPointF(buttons.right() + 40, buttons.center().y())},
        {"beside the cancel button", QPointF(buttons.left() - 40, buttons.center().y())},
        {"below the buttons", QPointF(buttons.center().x(), buttons.bottom() + 8)},
        {"near the card's edge", QPointF(card->rect().right() - 15, card->rect().center().y())},
    };
    for (const Place& p : inside) {
        click(card, p.at);
        clock().runPending();
        ASSERT_TRUE(manager->isEditingClipboard()) << p.what;
        ASSERT_TRUE(view->editorOverlay()) << p.what;
    }
    // Still editing: the keys go on into the text.
    QTest::keyClicks(stage.view.viewport(), " more");
    EXPECT_EQ(view->editorOverlay()->editor()->text(), QStringLiteral("copied typed more"));
    EXPECT_EQ(testenv::pasteboard().string(), QStringLiteral("copied"));

    // The backdrop shows only beyond the card's rounded corners: a click there cancels.
    click(card, QPointF(1, 1));
    clock().runPending();
    EXPECT_FALSE(manager->isEditingClipboard());
    EXPECT_EQ(manager->tempClipboardText(), QStringLiteral("copied typed more")) << "the typed text waits for the next opening";
}

TEST_F(BoxPanel, AVeryLongClipboardTextIsShownInPartAndEditedWhole)
{
    show();
    QString log;
    for (int i = 0; i < 100000; ++i)
        log += QStringLiteral("line %1 of a long log copied to the clipboard\n").arg(i);
    manager->setClipboardContent(log);
    // The section shows only shownCharacters + 1 characters of the 100000-line text.
    EXPECT_EQ(view->clipboardSection()->shownText().size(), ClipboardSection::shownCharacters + 1);

    // The editor takes all of it at once and lays out only the lines in sight.
    view->openEditor();
    ui::TextEditor* editor = view->editorOverlay()->editor();
    EXPECT_EQ(editor->text(), log);
    // Rendering makes the editor lay out its lines; fewer than 400 are laid out, though the text
    // holds all 100000.
    QImage frame(450, 360, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&frame);
    stage.scene.render(&painter);
    EXPECT_GT(editor->laidOutCount(), 0);
    EXPECT_LT(editor->laidOutCount(), 400);

    // Typed at its very end, after a jump there; saving puts back the whole.
    click(editor, QPointF(20, 10));
    // Control-End jumps to the very end of the text, where "end" is typed.
    QTest::keyClick(stage.view.viewport(), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(stage.view.viewport(), "end");
    stage.scene.render(&painter);
    painter.end();
    EXPECT_LT(editor->laidOutCount(), 400);
    EXPECT_EQ(editor->text(), log + "end");
    click(find<ui::Button>("editorSave"));
    // Saving writes back the whole log with the typed ending, not just the part shown.
    EXPECT_EQ(manager->clipboardContent(), log + "end");
}

TEST_F(BoxPanel, TenThousandFilesBuildOnlyTheRowsInSightAndScrollingBuildsTheRest)
{
    QList<BoxItem> items;
    for (int i = 0; i < 10000; ++i)
        items << BoxItem::file(QUrl::fromLocalFile(QStringLiteral("/box/file %1.txt").arg(i)));
    manager->setDroppedFiles(items);
    show();
    BoxRows* rows = view->rows();
    // Of 10000 rows, fewer than 30 are built at first: row 0 is, row 5000 is not.
    EXPECT_LT(rows->builtCount(), 30);
    EXPECT_TRUE(rows->rowFor(items[0].id()));
    EXPECT_FALSE(rows->rowFor(items[5000].id()));
    const qreal rowHeight = rows->rowTop(1) - rows->rowTop(0);
    // The column is still as tall as all the rows, so scrolling can reach the last ones.
    EXPECT_GT(rows->size().height(), 9999 * rowHeight) << "the column is as long as all its rows";

    ui::View* first = rows->rowFor(items[0].id());
    // Scrolling to row 5000 builds it at its own top and drops row 0, keeping fewer than 60 rows
    // built.
    view->itemList()->scrollView()->scrollTo(QPointF(0, rows->rowTop(5000)));
    EXPECT_TRUE(rows->rowFor(items[5000].id()));
    EXPECT_FALSE(rows->rowFor(items[0].id()));
    EXPECT_LT(rows->builtCount(), 60);
    EXPECT_EQ(rows->rowFor(items[5000].id())->geometry().top(), rows->rowTop(5000));

    // A new listing keeps the rows of the same files.
    ui::View* middle = rows->rowFor(items[5001].id());
    items.removeAt(0);
    manager->setDroppedFiles(items);
    EXPECT_EQ(rows->rowFor(items[5000].id()), middle);
    Q_UNUSED(first);
}

TEST_F(BoxPanel, SelectingARowSelectsItAloneAndRemovingCanBeUndone)
{
    // Written a, b and c, newest last; the list shows newest first, which gives the order c, b, a
    // checked below.
    fill({"a.txt", "b.txt", "c.txt"});
    show(QSizeF(350, 600));
    auto rowOf = [this](const char* name) {
        return static_cast<FileRowView*>(view->rows()->rowFor(BoxItem::file(QUrl::fromLocalFile(box + "/" + name)).id()));
    };
    // A click selects a row, a click on another moves the selection, and a second click on the
    // selected row clears it.
    click(rowOf("a.txt")->clickArea());
    clock().advance(1);
    EXPECT_TRUE(rowOf("a.txt")->isSelected());
    click(rowOf("b.txt")->clickArea());
    clock().advance(1);
    EXPECT_FALSE(rowOf("a.txt")->isSelected());
    EXPECT_TRUE(rowOf("b.txt")->isSelected());
    click(rowOf("b.txt")->clickArea());
    clock().advance(1);
    EXPECT_FALSE(view->selectedId());

    // Removing b leaves c and a; undo brings b back into its place and its file back into the box
    // folder.
    click(testenv::findItem<ui::Button>(rowOf("b.txt"), "removeButton"));
    EXPECT_EQ(names(*manager), QStringList({"c.txt", "a.txt"}));
    undo.undo();
    EXPECT_EQ(names(*manager), QStringList({"c.txt", "b.txt", "a.txt"}));
    EXPECT_TRUE(QFile::exists(box + "/b.txt"));
}


TEST_F(BoxPanel, SavingAGroupCopiesItsFilesIntoAFolderOfItsNameAndReplacesNothing)
{
    show();
    const QString a = write(outside + QStringLiteral("/a.txt"), "a");
    const QString b = write(outside + QStringLiteral("/b.txt"), "b");
    const QString chosen = testenv::makeTempDir(QStringLiteral("chosen"));
    QDir().mkpath(chosen + QStringLiteral("/Trip"));
    // A file of the same name already in the chosen folder's Trip is kept, while the group's other
    // file is still copied.
    write(chosen + QStringLiteral("/Trip/a.txt"), "mine");
    auto& panel = testenv::openPanel();

    view->saveGroup("Trip", {QUrl::fromLocalFile(a), QUrl::fromLocalFile(b)});
    panel.answer(chosen);
    clock().runPending();
    EXPECT_EQ(read(chosen + QStringLiteral("/Trip/a.txt")), QByteArray("mine"));
    EXPECT_EQ(read(chosen + QStringLiteral("/Trip/b.txt")), QByteArray("b"));

    // "../Trip" is saved as "..-Trip", a folder inside the chosen one.
    view->saveGroup("../Trip", {QUrl::fromLocalFile(a)});
    panel.answer(chosen);
    clock().runPending();
    EXPECT_EQ(read(chosen + QStringLiteral("/..-Trip/a.txt")), QByteArray("a")) << "the name stays inside the chosen folder";

    view->saveGroup("Cancelled", {QUrl::fromLocalFile(a)});
    // A cancelled choice creates no folder and leaves the box as it was.
    panel.answer(std::nullopt);
    clock().runPending();
    EXPECT_FALSE(QFile::exists(chosen + QStringLiteral("/Cancelled")));
    EXPECT_TRUE(names(*manager).isEmpty()) << "the box is not changed";
}
