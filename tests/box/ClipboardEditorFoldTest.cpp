/*
 * Checks that an open clipboard editor survives the panel folding: the box tab is deleted and
 * rebuilt on return, and the rebuilt tab's editor shows the same text. ShownPanel puts the panel
 * scene in a shown view, turns item-local points into viewport input and drains the fake scheduler
 * after each step. Each case copies text, opens the editor, may append text, folds, reopens and
 * saves, then checks both clipboard stores.
 */
#include "BoxFixture.h"
#include "PanelScene.h"
#include "SceneSearch.h"

#include "box/BoxView.h"
#include "box/ClipboardEditorOverlay.h"
#include "box/ClipboardSection.h"
#include "settings/SettingsManager.h"
#include "ui/Button.h"
#include "ui/TextEditor.h"

#include <QGraphicsView>
#include <QPointer>
#include <QTest>

// The clipboard editor over a fold of the panel: the box tab is built anew
// when the user comes back, and the editor goes on with what it held.
using ClipboardEditorFold = BoxFixture;

namespace {

// Declared after the panel, the view is built after the scene it points at and destroyed before
// it.
struct ShownPanel {
    PanelScene panel;
    QGraphicsView window{&panel.scene};

    ShownPanel()
    {
        window.setFrameStyle(0);
        window.resize(1000, 800);
        window.show();
        // Without this activation the scene stays inactive and its items get no keyboard focus, so
        // the later key clicks would reach nothing.
        QEvent activate(QEvent::WindowActivate);
        QApplication::sendEvent(&panel.scene, &activate);
    }
    NotchView& root() { return *panel.root; }
    BoxView* boxTab() { return panel.shown<BoxView>(); }
    // QTest needs viewport pixels, so the item-local point goes through scene coordinates first.
    QPoint at(QGraphicsItem* item, QPointF local) { return window.mapFromScene(item->mapToScene(local)); }
    void click(QGraphicsItem* item, QPointF local)
    {
        QTest::mouseClick(window.viewport(), Qt::LeftButton, {}, at(item, local));
        testenv::scheduler().runPending();
    }
    // The pointer comes and the box launcher is chosen.
    void openBoxTab()
    {
        root().panelHover(true);
        root().showBox.set(true);
        testenv::scheduler().runPending();
        // Flushes deleteLater calls, so a replaced box tab is really destroyed and a QPointer to
        // it reads null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The pointer leaves and the panel folds.
    void fold()
    {
        root().panelHover(false);
        // Advances one unit past the sum of both settings delays, so every timer the unhover
        // started has fired.
        testenv::scheduler().advance(root().settingsManager().boxEmptyDelay() + root().settingsManager().boxDelay() + 1);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

} // namespace

TEST_F(ClipboardEditorFold, TheEditorComesBackWithWhatItHeldAndSaveKeepsTheClipboard)
{
    struct Case {
        const char* what;
        QString typed; // at the end of the text, before the fold
        QString kept;
    };
    const Case cases[] = {
        {"untouched", QString(), QStringLiteral("precious clipboard text")},
        {"typed into", QStringLiteral(" and more"), QStringLiteral("precious clipboard text and more")},
    };
    for (const Case& c : cases) {
        // SetUp is called by hand so each case starts from a reset fixture; the panel is built
        // inside the loop for the same reason.
        SetUp();
        ShownPanel shown;
        testenv::pasteboard().copyText(QStringLiteral("precious clipboard text"));
        // Half a second is one clipboard poll, so the copy is seen before the tab opens.
        testenv::scheduler().advance(0.5);
        shown.openBoxTab();
        QPointer<BoxView> first = shown.boxTab();
        ASSERT_TRUE(first) << c.what;
        ClipboardSection* section = first->clipboardSection();
        const QPoint middle = shown.at(section, section->boundingRect().center());
        QTest::mouseClick(shown.window.viewport(), Qt::LeftButton, {}, middle);
        QTest::mouseDClick(shown.window.viewport(), Qt::LeftButton, {}, middle);
        QTest::mouseRelease(shown.window.viewport(), Qt::LeftButton, {}, middle);
        testenv::scheduler().runPending();
        ASSERT_TRUE(first->editorOverlay()) << c.what;
        if (!c.typed.isEmpty()) {
            // The click focuses the editor and Ctrl+End moves the cursor past the last character,
            // so the typed text is appended.
            shown.click(first->editorOverlay()->editor(), QPointF(20, 10));
            QTest::keyClick(shown.window.viewport(), Qt::Key_End, Qt::ControlModifier);
            QTest::keyClicks(shown.window.viewport(), c.typed);
        }

        shown.fold();
        ASSERT_FALSE(shown.root().showBox()) << c.what;
        EXPECT_FALSE(first) << c.what << ": the box tab went with the fold";
        shown.openBoxTab();
        BoxView* again = shown.boxTab();
        ASSERT_TRUE(again && again->editorOverlay()) << c.what << ": still editing";
        EXPECT_EQ(again->editorOverlay()->editor()->text(), c.kept) << c.what;

        auto* save = testenv::findItem<ui::Button>(again, QStringLiteral("editorSave"));
        ASSERT_TRUE(save);
        shown.click(save, save->boundingRect().center());
        // Saving must write the text to the system pasteboard and the box manager alike, and end
        // editing.
        EXPECT_EQ(testenv::pasteboard().string(), c.kept) << c.what;
        EXPECT_EQ(shown.root().boxManager().clipboardContent(), c.kept) << c.what;
        EXPECT_FALSE(shown.root().boxManager().isEditingClipboard()) << c.what;
    }
}
