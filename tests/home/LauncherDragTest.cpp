/*
 * Drives the launcher row's drag-to-reorder through scene drag events and real mouse input, then
 * checks the stored button order, its change signal and the dragged-id state. send builds one
 * QGraphicsSceneDragDropEvent per call and reports whether the icon took it as a move. drag starts
 * a payload with beginDrag and walks it over the named icons, sending enter then move to each. The
 * reorder cases share one settings object, so each case first resets the order to defaultOrder.
 */
#include "HomeFixture.h"

#include "home/DraggableAppIcon.h"
#include "home/ReorderDropDelegate.h"
#include "platform/Defaults.h"

#include <QGraphicsSceneDragDropEvent>
#include <QMimeData>
#include <QSignalSpy>

namespace {

// The order every reorder case starts from, and the order a drag onto its own icon must leave as
// it is.
const QStringList defaultOrder{"mirror", "clock", "box", "calendar", "control"};

class LauncherDragTest : public HomeTest {
protected:
    DraggableAppIcon* icon(const QString& item) const { return at<DraggableAppIcon>("DraggableAppIcon." + item); }

    // The scene delivers a drag event of that type with that payload to the icon; accepted or not.
    bool send(DraggableAppIcon* target, QEvent::Type type, const QMimeData& data)
    {
        QGraphicsSceneDragDropEvent event(type);
        event.setMimeData(&data);
        // Copy is proposed while move is allowed, so a true result shows the icon chose MoveAction
        // itself; an acceptance that keeps the proposed copy still returns false.
        event.setPossibleActions(Qt::MoveAction | Qt::CopyAction);
        event.setProposedAction(Qt::CopyAction);
        event.setPos(target->rect().center());
        event.setScenePos(target->mapToScene(target->rect().center()));
        // Starts unaccepted, so only a handler that accepts it can make send return true.
        event.setAccepted(false);
        stage.scene.sendEvent(target, &event);
        return event.isAccepted() && event.dropAction() == Qt::MoveAction;
    }
    // A drag of the icon that enters the icons named, in turn.
    std::unique_ptr<QMimeData> drag(const QString& source, const QStringList& over)
    {
        // beginDrag also marks state.draggedItem; the payload is returned so the caller can still
        // drop it on an icon afterwards.
        std::unique_ptr<QMimeData> payload(icon(source)->beginDrag());
        for (const QString& item : over) {
            send(icon(item), QEvent::GraphicsSceneDragEnter, *payload);
            send(icon(item), QEvent::GraphicsSceneDragMove, *payload);
        }
        return payload;
    }
};

} // namespace

TEST_F(LauncherDragTest, DraggingOntoAnIconMovesTheDraggedIdToItsPlaceWithOneWrite)
{
    struct Case {
        QString source;
        QStringList over;
        QStringList expected;
        int writes;
    };
    // Worked case: mirror over box takes mirror out of index 0 (clock, box, calendar, control) and
    // puts it at box's index 2, giving clock, box, mirror, calendar, control. Mirror over clock
    // then box gives the same row through two moves.
    const QList<Case> cases = {
        {"mirror", {"box"}, {"clock", "box", "mirror", "calendar", "control"}, 1},
        {"control", {"clock"}, {"mirror", "control", "clock", "box", "calendar"}, 1},
        {"box", {"clock"}, {"mirror", "box", "clock", "calendar", "control"}, 1},
        // One move per icon entered, from the indices of the moment.
        {"mirror", {"clock", "box"}, {"clock", "box", "mirror", "calendar", "control"}, 2},
        {"box", {"box"}, defaultOrder, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.source + " over " + c.over.join(",")).toStdString());
        // The spy is made after the reset, so the reset's own signal is not counted as a write.
        settings.setButtonOrder(defaultOrder);
        QSignalSpy writes(&settings, &SettingsManager::buttonOrderChanged);
        const auto payload = drag(c.source, c.over);
        EXPECT_EQ(state.draggedItem, c.source);
        EXPECT_EQ(settings.buttonOrder(), c.expected);
        EXPECT_EQ(writes.count(), c.writes);
        // Reads the stored key itself, showing the order reaches storage during the drag and not
        // at the drop.
        EXPECT_EQ(testenv::defaults().stringArray("kButtonOrder"), c.expected) << "stored at once";

        // The drop only ends it: nothing more is written.
        EXPECT_TRUE(send(icon(c.over.last()), QEvent::GraphicsSceneDrop, *payload));
        EXPECT_FALSE(state.draggedItem);
        EXPECT_EQ(writes.count(), c.writes);
        // The row shows the new order.
        QStringList shown;
        // Each id is looked up by its icon's name and its item read back, so the list matches only
        // if every such icon carries its own id.
        for (const QString& id : c.expected)
            shown << icon(id)->item();
        EXPECT_EQ(shown, c.expected);
    }
}

TEST_F(LauncherDragTest, HiddenUnknownAndDoubledIdsKeepTheirPlacesAndNothingIsLost)
{
    settings.setShowClockButton(false);
    settings.setButtonOrder({"mirror", "clock", "nonsense", "box", "mirror"});
    // Box moves to the index of the first mirror (0); the hidden clock and the unknown entry keep
    // their slots and all five entries remain.
    drag("box", {"mirror"});
    EXPECT_EQ(settings.buttonOrder(), (QStringList{"box", "mirror", "clock", "nonsense", "mirror"}));
    // The dragged mirror is the first one, at index 1; it swaps into box's index 0, while the
    // doubled mirror at the end stays where it was.
    drag("mirror", {"box"});
    EXPECT_EQ(settings.buttonOrder(), (QStringList{"mirror", "box", "clock", "nonsense", "mirror"}));

    // An index outside the list returns the list unchanged, whether it is 5 of two items or -1.
    EXPECT_EQ(ReorderDropDelegate::moved({"a", "b"}, 0, 5), (QStringList{"a", "b"}));
    EXPECT_EQ(ReorderDropDelegate::moved({"a", "b"}, -1, 1), (QStringList{"a", "b"}));
}

TEST_F(LauncherDragTest, ForeignDragsAreRefusedAndChangeNothing)
{
    QSignalSpy writes(&settings, &SettingsManager::buttonOrderChanged);
    QMimeData text;
    text.setText("clock");
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile("/tmp/a.txt")});
    for (QMimeData* data : {&text, &files}) {
        // A drag of ours is marked as running, so the test can see that a foreign drop does not
        // end it.
        state.draggedItem = "mirror";
        // Neither plain text holding an id nor file URLs carry the icon's mime type, so enter and
        // drop are both refused.
        EXPECT_FALSE(send(icon("box"), QEvent::GraphicsSceneDragEnter, *data));
        EXPECT_FALSE(send(icon("box"), QEvent::GraphicsSceneDrop, *data));
        EXPECT_EQ(state.draggedItem, "mirror") << "a foreign drop ends no drag of ours";
    }
    // Our type while nothing of ours is dragged (another instance, a stale payload).
    state.draggedItem.reset();
    QMimeData stale;
    stale.setData(DraggableAppIcon::mimeType, "mirror");
    // Our mime type with no drag marked is still accepted on enter, but no order is written.
    EXPECT_TRUE(send(icon("box"), QEvent::GraphicsSceneDragEnter, stale));
    EXPECT_EQ(settings.buttonOrder(), defaultOrder);
    EXPECT_EQ(writes.count(), 0);
}

TEST_F(LauncherDragTest, TheDragCarriesTheIdAndItsEndClearsTheDraggedIdWhereverItEnds)
{
    std::unique_ptr<QMimeData> payload(icon("clock")->beginDrag());
    EXPECT_EQ(payload->data(DraggableAppIcon::mimeType), "clock");
    EXPECT_EQ(payload->text(), "clock");
    EXPECT_EQ(state.draggedItem, "clock");
    // endDrag takes only a binding to the dragged id, so it can clear it wherever the drag ends,
    // with no icon involved.
    DraggableAppIcon::endDrag(ui::Binding<std::optional<QString>>::to(state.draggedItem));
    EXPECT_FALSE(state.draggedItem);
}

TEST_F(LauncherDragTest, ARealDragMarksTheDraggedIdUntilItEndsAndWritesNoOrder)
{
    // The offscreen platform ends a drag at once, as one let go outside any window.
    QSignalSpy writes(&settings, &SettingsManager::buttonOrderChanged);
    auto* viewport = stage.view.viewport();
    const QPoint from = stage.at(icon("mirror"), icon("mirror")->rect().center());
    QTest::mousePress(viewport, Qt::LeftButton, {}, from);
    QTest::mouseMove(viewport, from + QPoint(40, 0));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, from + QPoint(40, 0));
    // draggedWrites records every assignment: the id when the drag starts and nullopt when it
    // ends, and nothing else.
    EXPECT_EQ(state.draggedWrites, (QList<std::optional<QString>>{QString("mirror"), std::nullopt}));
    EXPECT_EQ(writes.count(), 0);
    EXPECT_EQ(settings.buttonOrder(), defaultOrder);
    EXPECT_FALSE(state.showMirror) << "a drag is no click";

    // A press that moves less than the drag distance is still a click.
    state.draggedWrites.clear();
    QTest::mousePress(viewport, Qt::LeftButton, {}, from);
    // Two points of motion stays under the drag distance, while the forty points above go past it.
    QTest::mouseMove(viewport, from + QPoint(2, 0));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, from + QPoint(2, 0));
    EXPECT_TRUE(state.draggedWrites.isEmpty());
    // The release after a short move counts as a click on the mirror icon and turns showMirror on.
    EXPECT_TRUE(state.showMirror);
}
