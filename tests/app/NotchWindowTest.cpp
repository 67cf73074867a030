/*
 * Checks the notch window and the application delegate against the test environment's screens,
 * scheduler, window system and log, which each test sets up before it builds a window. The tests
 * cover where the window lands on one or more screens and how it follows screen changes, how high
 * the box tab may grow, and which input region and shape the window gives the window system with
 * and without a compositor. They also cover when the window takes and returns the keyboard, the
 * settings tab's HUD tests, the search field, wheel and touchpad input, and the delegate's menus,
 * shortcuts and quit. Deferred work only happens when a test calls the scheduler's runPending or
 * advance, so every step that changes the panel is followed by one of them before anything is
 * checked. The last test runs the built program twice to check that only one instance stays
 * running.
 */
#include "FakeScheduler.h"
#include "FakeScreens.h"
#include "FakeWindowSystem.h"
#include "SceneSearch.h"
#include "TestPlatform.h"
#include "TestProcess.h"

#include "app/AppDelegate.h"
#include "app/NotchWindow.h"
#include "panel/NotchBody.h"
#include "panel/NotchView.h"
#include "panel/PanelContent.h"
#include "settingspanel/SettingsView.h"
#include "ui/ScrollView.h"
#include "ui/TextField.h"

#include <QAction>
#include <QApplication>
#include <QEventLoop>
#include <QTest>
#include <QCoreApplication>
#include <QGraphicsScene>
#include <QKeyEvent>
#include <QWheelEvent>
#include <QEnterEvent>
#include "clock/ClockManager.h"
#include "settings/SettingsManager.h"
#include "status/HardwareMonitor.h"
#include <QMenu>
#include <QFile>
#include <QProcessEnvironment>

#include <gtest/gtest.h>
#include "WheelReports.h"

namespace {

using Screen = platform::Screens::Screen;

// Builds a screen named as the built-in display. Not primary unless asked, and with no free area
// of its own.
Screen builtIn(QRectF frame, bool primary = false)
{
    return {QStringLiteral("Built-in Display"), frame, primary};
}

} // namespace

// The expected log frame is measured from the left of the main screen (else the first one) and
// upward from its bottom. In the second case the main screen is 1440 high, so the window's top at
// 200 with height 800 logs as 1440 - (200 + 800) = 440 and its x of 2816 logs unchanged. In the
// last case screen A gives the origin: 400 - 100 = 300 and 50 + 900 - (50 + 800) = 100.
TEST(NotchWindow, PlacementTopCentresOnTheBuiltInElseTheMainElseTheFirstScreen)
{
    // A label for failure messages, the screens to present, the widget frame in top-left
    // coordinates, and the one log line expected.
    struct Case {
        const char* what;
        QList<Screen> screens;
        QRect frame;
        const char* line;
    };
    const Case cases[] = {
        {"built-in alone", {builtIn({0, 0, 1512, 982}, true)}, {256, 0, 1000, 800},
            "Updated Notch Frame: (256.0, 182.0, 1000.0, 800.0) on Screen: Built-in Display"},
        {"external main screen, built-in beside it",
            {{"DELL U2720Q", {0, 0, 2560, 1440}, true}, builtIn({2560, 200, 1512, 982})}, {2816, 200, 1000, 800},
            "Updated Notch Frame: (2816.0, 440.0, 1000.0, 800.0) on Screen: Built-in Display"},
        {"no built-in: the main screen", {{"LG HDR 4K", {-1920, 0, 1920, 1080}}, {"DELL U2720Q", {0, 0, 2560, 1440}, true}},
            {780, 0, 1000, 800}, "Updated Notch Frame: (780.0, 640.0, 1000.0, 800.0) on Screen: DELL U2720Q"},
        {"no main either: the first, which also gives the origin", {{"A", {100, 50, 1600, 900}}, {"B", {1700, 0, 1000, 800}}}, {400, 50, 1000, 800},
            "Updated Notch Frame: (300.0, 100.0, 1000.0, 800.0) on Screen: A"},
    };
    // The log is cleared before each window is built, so it holds only that window's placement
    // line.
    for (const Case& c : cases) {
        testenv::screens().set(c.screens);
        testenv::clearLog();
        NotchWindow window;
        EXPECT_EQ(window.geometry(), c.frame) << c.what;
        // Exactly one placement line is expected per window, taken from all log lines that contain
        // "Notch Frame".
        EXPECT_EQ(testenv::logLines().filter(QStringLiteral("Notch Frame")), QStringList{QString::fromLatin1(c.line)}) << c.what;
    }
}

TEST(NotchWindow, FollowsScreenChangesOnTheNextTurnAndWaitsWhenThereIsNoScreen)
{
    testenv::screens().set({builtIn({0, 0, 1512, 982}, true)});
    NotchWindow window;
    // Cleared after construction, so the window's first placement does not count below.
    testenv::clearLog();

    testenv::screens().set({});
    // With no screen at all, running the pending work logs nothing and moves nothing.
    testenv::scheduler().runPending();
    EXPECT_TRUE(testenv::logLines().filter(QStringLiteral("Notch Frame")).isEmpty()) << "no screen: stays where it is";
    EXPECT_EQ(window.geometry(), QRect(256, 0, 1000, 800));

    testenv::screens().set({{"DELL U2720Q", {0, 0, 2560, 1440}, true}});
    // The screen change is only applied on the scheduler's next turn, never during the change
    // notification itself.
    EXPECT_EQ(window.geometry(), QRect(256, 0, 1000, 800)) << "not inside the notification";
    testenv::scheduler().runPending();
    // Centred on the main screen: (2560 - 1000) / 2 = 780.
    EXPECT_EQ(window.geometry(), QRect(780, 0, 1000, 800));

    testenv::screens().set({{"DELL U2720Q", {0, 0, 2560, 1440}, true}, builtIn({2560, 0, 1512, 982})});
    testenv::scheduler().runPending();
    // The built-in screen wins over the main one again: 2560 + (1512 - 1000) / 2 = 2816.
    EXPECT_EQ(window.geometry(), QRect(2816, 0, 1000, 800)) << "the lid opened again";
}

// The window is 800 high. The visible height is the free area's height when one is given, else the
// whole screen's, and never more than the window. The centre height is capped at 140 + 1 + 350 =
// 491 and at the visible height minus 5. For these three cases that gives 491 each time, since the
// smallest visible height, 600, leaves 595.
TEST(NotchWindow, TheBoxTabStopsWhereTheScreensFreeAreaEnds)
{
    const struct {
        const char* what;
        Screen screen;
        double visible;
    } cases[] = {
        {"free area not known: the whole screen", builtIn({0, 0, 1512, 982}, true), 800},
        {"a dock along the bottom", {"Built-in Display", {0, 0, 1366, 768}, true, {0, 0, 1366, 700}}, 700},
        {"a screen shorter than the window", {"Built-in Display", {0, 100, 1024, 600}, true, {0, 100, 1024, 600}}, 600},
    };
    for (const auto& c : cases) {
        testenv::screens().set({c.screen});
        NotchWindow window;
        // Each change is followed by a turn of the scheduler so the derived size has settled
        // before it is read.
        window.rootView()->showBox.set(true);
        testenv::scheduler().runPending();
        window.rootView()->boxClipboardExpanded.set(true);
        testenv::scheduler().runPending();
        EXPECT_EQ(window.rootView()->visibleHeight(), c.visible) << c.what;
        EXPECT_EQ(window.body()->derived().size.centerHeight, std::min(140.0 + 1 + 350, c.visible - 5)) << c.what;
    }
}

TEST(NotchWindow, IsConfiguredOnceAndTakesThePointerOnlyOverThePanel)
{
    testenv::screens().set({builtIn({0, 0, 1512, 982}, true)});
    NotchWindow window;
    auto& system = testenv::windowSystem();
    // The window system records the handle it was asked to configure, which must be this window's
    // own.
    EXPECT_EQ(system.configured, window.windowHandle());
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(window.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(window.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(window.testAttribute(Qt::WA_TranslucentBackground));

    QPainterPath outline;
    outline.addRect(390, 0, 220, 44);
    // The first region is where the pointer may hit, and the outline is the panel's drawn shape.
    window.setPanelArea(QRegion(345, 0, 310, 54), outline);
    EXPECT_EQ(system.inputRegion, QRegion(345, 0, 310, 54));
    // While a compositor runs, no shape is set and only the input region limits the pointer.
    EXPECT_TRUE(system.shape.isEmpty()) << "a compositor blends the transparent rest";

    window.setPanelArea(QRegion(-500, 0, 3000, 900), outline);
    // A hit region reaching past the window is clipped to the window's 1000 × 800 rectangle.
    EXPECT_EQ(system.inputRegion, QRegion(0, 0, 1000, 800)) << "never beyond the window";

    window.setPanelArea(QRegion(345, 0, 310, 54), outline);
    // Without a compositor the window is cut to the outline's rectangle, 390–610 by 0–44. The
    // strips of the hit area left over, 345–390, 610–655 and 390–610 below 44, take the pointer
    // beside the cut.
    system.setCompositor(false);
    EXPECT_EQ(system.shape, QRegion(390, 0, 220, 44)) << "without one the window is cut to the outline";
    EXPECT_EQ(system.inputBesideShape, QRegion(345, 0, 310, 54) - QRegion(390, 0, 220, 44))
        << "the rest of the hit area takes the pointer beside the cut";
    // Turning the compositor back on clears both the shape and the area beside it.
    system.setCompositor(true);
    EXPECT_TRUE(system.shape.isEmpty());
    EXPECT_TRUE(system.inputBesideShape.isEmpty());
}

TEST(NotchWindow, TheEarsTakeThePointerWithOrWithoutACompositorAndTheRestLetsItThrough)
{
    testenv::screens().set({builtIn({0, 0, 1512, 982}, true)});
    NotchWindow window;
    NotchView& root = *window.rootView();
    root.settingsManager().setEnableHotZones(true);
    // A turn of the scheduler lets the enabled hot zones build the ears before they are looked up.
    testenv::scheduler().runPending();
    auto& system = testenv::windowSystem();
    // Maps a named item's scene centre to window coordinates. A missing item records a failure and
    // yields a null point, so the later checks fail instead of crashing.
    const auto centre = [&](const char* name) {
        auto* item = testenv::findItem<ui::View>(&root, QString::fromLatin1(name));
        EXPECT_TRUE(item && item->isVisible()) << name;
        return item ? window.mapFromScene(item->sceneBoundingRect().center()) : QPoint();
    };
    const QPoint leftEar = centre("NotchRow.leftEar");
    const QPoint rightEar = centre("NotchRow.rightEar");
    const QPoint notch = centre("NotchRow.notch");
    struct Point {
        const char* what;
        QPoint at;
        bool takes;
    };
    // Points 60 px beside an ear or 100 px below the notch must let the pointer through to what
    // lies under the window.
    const Point points[] = {
        {"left ear", leftEar, true},
        {"right ear", rightEar, true},
        {"notch", notch, true},
        {"beside the left ear", leftEar - QPoint(60, 0), false},
        {"beside the right ear", rightEar + QPoint(60, 0), false},
        {"below the notch", notch + QPoint(0, 100), false},
    };
    // Both modes give the same answer at every point. The loop ends with the compositor off, so
    // the checks after it use the cut shape.
    for (const bool compositor : {true, false}) {
        system.setCompositor(compositor);
        testenv::scheduler().runPending();
        // The shape is empty exactly when a compositor runs.
        ASSERT_EQ(system.shape.isEmpty(), compositor);
        for (const Point& p : points)
            EXPECT_EQ(system.takesPointer(p.at), p.takes) << p.what << (compositor ? " with" : " without") << " a compositor";
    }

    // The panel opens: the ears go, and the cut and the area beside it follow the larger panel.
    root.panelHover(true);
    // Five seconds of scheduler time let the panel's opening finish before the new hit area is
    // checked.
    testenv::scheduler().advance(5);
    EXPECT_TRUE(system.takesPointer(notch + QPoint(0, 60))) << "inside the open panel";
    EXPECT_TRUE(system.takesPointer(window.hitArea().boundingRect().topLeft() + QPoint(1, 1))) << "its margin";
    // Two pixels left of the hit area's corner is outside it.
    EXPECT_FALSE(system.takesPointer(window.hitArea().boundingRect().topLeft() - QPoint(2, 0)));
    // The cut shape and the strips beside it together cover every point of the hit area.
    EXPECT_TRUE((window.hitArea() - system.shape - system.inputBesideShape).isEmpty()) << "all of the hit area takes it";
}

TEST(NotchWindow, AnEarActsEachTimeThePointerComesBackToTheSameSpot)
{
    // A fast pointer leaves the window with no motion on the way out, and comes
    // back to the very spot the toolkit last saw: the entry alone must do.
    testenv::screens().set({builtIn({0, 0, 1512, 982}, true)});
    NotchWindow window;
    NotchView& root = *window.rootView();
    root.settingsManager().setEnableHotZones(true);
    // The right ear is set to show the clock, which the loop checks as its sign that the ear
    // acted.
    root.settingsManager().setRightNotchAction(settings::NotchHotCornerAction::clock);
    testenv::scheduler().runPending();
    auto* ear = testenv::findItem<ui::View>(&root, QStringLiteral("NotchRow.rightEar"));
    ASSERT_TRUE(ear);
    const QPoint at = window.mapFromScene(ear->sceneBoundingRect().center());
    // Each round enters and moves at the very same point and expects the clock within a second. It
    // then leaves and waits ten seconds, by which time the panel must have closed before the next
    // round.
    for (int round = 1; round <= 3; ++round) {
        QEnterEvent enter(at, at, window.viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(window.viewport(), &enter);
        QTest::mouseMove(window.windowHandle(), at);
        testenv::scheduler().advance(1);
        EXPECT_TRUE(root.showClock()) << "round " << round;
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(window.viewport(), &leave);
        testenv::scheduler().advance(10);
        ASSERT_FALSE(root.showClock()) << "round " << round << ": the panel closed after the pointer left";
    }
}

TEST(NotchWindow, TakesTheKeyboardWhenClickedAndWhileAFieldHasTheFocusAndHandsItBack)
{
    testenv::screens().set({builtIn({0, 0, 1512, 982}, true)});
    NotchWindow window;
    auto& system = testenv::windowSystem();
    NotchView& root = *window.rootView();
    // Five seconds of scheduler time, enough for the panel to open or collapse.
    const auto settle = [] { testenv::scheduler().advance(5); };
    const auto click = [&] {
        QTest::mousePress(window.viewport(), Qt::LeftButton, {}, QPoint(500, 20));
        QTest::mouseRelease(window.viewport(), Qt::LeftButton, {}, QPoint(500, 20));
    };
    // A bare Leave event, as when the pointer passes to another window.
    const auto leave = [&] {
        QEvent e(QEvent::Leave);
        QCoreApplication::sendEvent(window.viewport(), &e);
    };
    root.panelHover(true);
    settle();
    // Opening on hover alone must not grab the keyboard; only the click below does.
    EXPECT_FALSE(system.holdsKeyboard) << "hovering alone leaves the keys where they are";
    click();
    EXPECT_TRUE(system.holdsKeyboard);
    EXPECT_TRUE(window.holdsKeyboard());
    leave();
    EXPECT_FALSE(system.holdsKeyboard) << "the pointer went to another window";

    // A menu of the panel takes the pointer and the keys; ungrabbing them
    // would close it at once. Its close hands them back, and the next click
    // takes them again.
    click();
    {
        QMenu menu;
        menu.addAction(QStringLiteral("Open"));
        menu.popup(QPoint(500, 60));
        // The popup must be the application's active popup for the leave below to count as
        // happening over a menu.
        ASSERT_EQ(QApplication::activePopupWidget(), &menu);
        leave();
        EXPECT_TRUE(system.holdsKeyboard) << "the menu keeps the keys";
        // The window no longer counts itself as holding the keys while the menu has them.
        EXPECT_FALSE(window.holdsKeyboard());
        menu.close();
        // The flag is cleared by hand once the menu is closed, so the next click is seen to take
        // the keys anew.
        system.holdsKeyboard = false;
    }
    click();
    EXPECT_TRUE(system.holdsKeyboard);
    leave();

    click();
    // Collapsing the panel under the pointer must also release the grab.
    root.closeButton();
    settle();
    EXPECT_FALSE(system.holdsKeyboard) << "handed back when the panel collapses under the pointer";

    auto* field = new ui::TextField;
    field->setParentItem(&root);
    // Focusing a text field inside the panel grabs the keyboard without any click.
    field->setFocused(true);
    EXPECT_TRUE(system.holdsKeyboard);
    leave();
    EXPECT_TRUE(system.holdsKeyboard) << "typing goes on while the field has the focus";
    field->setFocused(false);
    // Losing the focus releases the keyboard even though the pointer has already left.
    EXPECT_FALSE(system.holdsKeyboard);
}

namespace {

// The pointer as the X server moves it: it rests at one spot of the window,
// and the window hears it enter and leave as its input region grows over it
// or shrinks away from it; a move is a move.
struct RestingPointer {
    // The window the pointer rests over.
    NotchWindow& window;
    // The pointer's position in window coordinates.
    QPoint at;
    // Whether the window currently counts the pointer as inside; sync keeps it equal to what the
    // window system answers at that point.
    bool inside = false;

    void moveTo(QPoint to)
    {
        // The position is synced before the move is sent, so an Enter reaches the window ahead of
        // the move, and no move is sent to a window the pointer is outside.
        at = to;
        sync();
        if (inside)
            QTest::mouseMove(window.viewport(), at);
    }
    void sync()
    {
        // Sends Enter or Leave only when the window system's answer changes, never twice in a row.
        const bool takes = testenv::windowSystem().takesPointer(at);
        if (takes == inside)
            return;
        inside = takes;
        if (takes) {
            QEnterEvent enter(at, at, window.viewport()->mapToGlobal(at));
            QCoreApplication::sendEvent(window.viewport(), &enter);
        } else {
            QEvent leave(QEvent::Leave);
            QCoreApplication::sendEvent(window.viewport(), &leave);
        }
    }
    // Time passes frame by frame, the panel moving under the pointer.
    void wait(double seconds)
    {
        // Steps in frames of 1/60 s and syncs after each one, so entries and exits follow the
        // panel's animation frame by frame. The floating-point sum can give one extra step, so
        // wait(1) runs about 60 frames.
        for (double t = 0; t < seconds; t += 1.0 / 60) {
            testenv::scheduler().advance(1.0 / 60);
            sync();
        }
    }
    void click()
    {
        // The click's effects are run before the sync, so a panel that changed size under the
        // pointer is seen at once.
        QTest::mouseClick(window.viewport(), Qt::LeftButton, {}, at);
        testenv::scheduler().runPending();
        sync();
    }
};

} // namespace

// The settings tab's HUD tests: each shows its kind of HUD bar for the HUD's
// time, then the settings tab is back at its size, on its page, under the
// pointer that pressed the button, and stays open.
TEST(NotchWindow, ASettingsHUDTestShowsTheHUDThenTheSettingsTabAsItWasUnderTheRestingPointer)
{
    testenv::screens().set({builtIn({0, 0, 1512, 982}, true)});
    NotchWindow window;
    NotchView& root = *window.rootView();
    auto* content = testenv::findItem<PanelContent>(&root, QStringLiteral("PanelContent"));
    ASSERT_TRUE(content);
    RestingPointer pointer{window, QPoint(500, 20)};
    testenv::scheduler().runPending();
    // The pointer starts at 500,20 and is synced once the first turn has built the panel's input
    // region.
    pointer.sync();
    root.showSettings.set(true);
    // One second lets the settings tab open to its full size before its tab buttons are looked up.
    pointer.wait(1);
    // Like the centre lookup above: a missing item records a failure and yields a null point.
    const auto point = [&](const QString& name) {
        auto* item = testenv::findItem<ui::View>(&root, name);
        EXPECT_TRUE(item && item->isVisible()) << name.toStdString();
        return item ? window.mapFromScene(item->sceneBoundingRect().center()) : QPoint();
    };
    pointer.moveTo(point(QStringLiteral("SettingsView.tab.HUD")));
    pointer.click();
    pointer.wait(1);
    auto* settings = testenv::findItem<SettingsView>(&root, QStringLiteral("SettingsView"));
    ASSERT_TRUE(settings);
    ASSERT_EQ(settings->selectedTab(), QStringLiteral("HUD"));

    struct Case {
        const char* button;
        HardwareMonitor::HUDType kind;
    };
    const Case cases[] = {{"testVolume", HardwareMonitor::HUDType::volume},
        {"testBrightness", HardwareMonitor::HUDType::brightness}, {"testKeyboard", HardwareMonitor::HUDType::keyboard}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        pointer.moveTo(point(QString::fromLatin1(c.button)));
        // Kept so that, once the HUD ends, the button can be checked to be back under the unmoved
        // pointer.
        const QPoint pressedAt = pointer.at;
        pointer.click();
        // Half a second after the click the HUD bar is showing, in the HUD's small size.
        pointer.wait(0.5);
        // The HUD bar of that kind, in the HUD's size; the settings wait unseen.
        EXPECT_EQ(root.hardwareMonitor().hudType(), c.kind);
        EXPECT_EQ(root.derive().size, (panel::PanelSize{200, 45, 70}));
        auto* bar = testenv::findItem<ui::View>(content, QStringLiteral("HUDBar"));
        ASSERT_TRUE(bar);
        EXPECT_TRUE(bar->isVisible());
        EXPECT_TRUE(content->mapRectToScene(content->rect()).contains(bar->sceneBoundingRect())) << "drawn in the panel";
        EXPECT_FALSE(settings->isVisible()) << "no squashed settings tab";
        // The panel shrank to the HUD's size, so the resting pointer is no longer over it.
        EXPECT_FALSE(pointer.inside) << "the panel shrank away from the pointer";

        // After the HUD's time, the settings tab as it was, under the pointer.
        pointer.wait(2);
        EXPECT_FALSE(testenv::findItem<ui::View>(content, QStringLiteral("HUDBar")));
        EXPECT_TRUE(settings->isVisible());
        EXPECT_EQ(settings->selectedTab(), QStringLiteral("HUD"));
        EXPECT_EQ(root.derive().size, (panel::PanelSize{500, 370, 400}));
        EXPECT_TRUE(pointer.inside);
        EXPECT_EQ(pointer.at, pressedAt);
        EXPECT_EQ(point(QString::fromLatin1(c.button)), pressedAt) << "the button is back under the pointer";
        // It stays open while the pointer rests there.
        pointer.wait(10);
        EXPECT_TRUE(root.showSettings());
        EXPECT_TRUE(settings->isVisible());
    }

    // A pointer that goes elsewhere during the HUD leaves the panel once it has hidden.
    pointer.moveTo(point(QStringLiteral("testVolume")));
    pointer.click();
    pointer.wait(0.5);
    // The pointer moves far below the panel while the HUD still shows.
    pointer.moveTo(QPoint(50, 700));
    pointer.wait(2);
    // Two seconds later the HUD has ended but the settings stay, since they close only after a
    // delay.
    EXPECT_TRUE(root.showSettings()) << "the settings delay first";
    pointer.wait(3.5);
    // After 3.5 s more, six seconds in all since the click, the settings have closed.
    EXPECT_FALSE(root.showSettings());
}

// A test of a kind whose switch is off draws no HUD: the settings tab stays as it is.
TEST(NotchWindow, ASettingsHUDTestOfAKindSwitchedOffLeavesTheSettingsTabAlone)
{
    testenv::screens().set({builtIn({0, 0, 1512, 982}, true)});
    NotchWindow window;
    NotchView& root = *window.rootView();
    // With the brightness HUD switched off, its test runs without changing what the panel shows.
    root.settingsManager().setEnableHUDBrightness(false);
    RestingPointer pointer{window, QPoint(500, 20)};
    testenv::scheduler().runPending();
    pointer.sync();
    root.showSettings.set(true);
    pointer.wait(1);
    auto* settings = testenv::findItem<SettingsView>(&root, QStringLiteral("SettingsView"));
    ASSERT_TRUE(settings);
    // The HUD tab is chosen directly instead of by clicking its tab button.
    settings->selectTab(QStringLiteral("HUD"));
    pointer.wait(1);
    auto* button = testenv::findItem<ui::View>(&root, QStringLiteral("testBrightness"));
    ASSERT_TRUE(button);
    pointer.moveTo(window.mapFromScene(button->sceneBoundingRect().center()));
    pointer.click();
    pointer.wait(0.5);
    // The monitor reports a HUD, yet the panel keeps the settings size and the pointer stays over
    // it.
    EXPECT_TRUE(root.hardwareMonitor().showHUD()) << "the test ran";
    EXPECT_EQ(root.derive().size, (panel::PanelSize{500, 370, 400}));
    EXPECT_TRUE(settings->isVisible());
    EXPECT_TRUE(pointer.inside);
    pointer.wait(10);
    EXPECT_TRUE(root.showSettings());
}

TEST(NotchWindow, AfterASearchAClickAnywhereInTheFieldTakesTheKeys)
{
    testenv::screens().set({builtIn({0, 0, 1512, 982}, true)});
    NotchWindow window;
    auto& system = testenv::windowSystem();
    NotchView& root = *window.rootView();
    const auto settle = [] { testenv::scheduler().advance(1); };
    // The top strip brings up the search bar and focuses the field.
    root.topStripHover(true);
    root.panelHover(true);
    settle();
    auto* field = testenv::findItem<ui::TextField>(&root, QStringLiteral("NotchSearchLayout.search.field"));
    ASSERT_TRUE(field);
    ASSERT_TRUE(field->isFocused());
    ASSERT_TRUE(system.holdsKeyboard);
    // The keyboard grab brings the window the focus: the toolkit counts it as active.
    QApplication::setActiveWindow(&window);
    QTest::keyClicks(window.viewport(), QStringLiteral("Finder"));
    EXPECT_EQ(root.textInput(), "Finder");
    // Return runs the search: it is recorded in the history, and the field gives up both its focus
    // and the grab.
    QTest::keyClick(window.viewport(), Qt::Key_Return);
    settle();
    ASSERT_EQ(root.searchHistory(), QStringList{"Finder"});
    ASSERT_FALSE(field->isFocused()) << "a search gives up the focus and the keys";
    ASSERT_FALSE(system.holdsKeyboard);
    QApplication::setActiveWindow(nullptr);
    // The field must still be the same object, not a new one, for the focus checks below to mean
    // anything.
    ASSERT_EQ(testenv::findItem<ui::TextField>(&root, QStringLiteral("NotchSearchLayout.search.field")), field);

    // A click near the field's right end, far past the (empty) text.
    const QRectF box = field->sceneBoundingRect();
    // Four pixels inside the field's right edge, at its vertical centre.
    const QPoint at = window.mapFromScene(QPointF(box.right() - 4, box.center().y()));
    QTest::mouseClick(window.viewport(), Qt::LeftButton, {}, at);
    settle();
    EXPECT_TRUE(field->isFocused());
    // The root view holds the focus together with the field.
    EXPECT_TRUE(root.isFocused());
    ASSERT_TRUE(system.holdsKeyboard);
    QApplication::setActiveWindow(&window);
    QTest::keyClicks(window.viewport(), QStringLiteral("Down"));
    EXPECT_EQ(root.textInput(), "Down");
}

TEST(NotchWindow, ATouchpadSwipeOverTheHomeTabOpensTheBoxAndAWheelNotchDoesNot)
{
    testenv::screens().set({builtIn({0, 0, 1512, 982}, true)});
    NotchWindow window;
    NotchView& root = *window.rootView();
    root.panelHover(true);
    testenv::scheduler().advance(1);
    ASSERT_FALSE(root.showBox());
    const QPoint over(500, 80);
    // Three sideways wheel notches over the home tab leave the box closed.
    testenv::play(window.viewport(), over, testenv::wheel(3, {120, 0}, 200));
    EXPECT_FALSE(root.showBox()) << "sideways notches";
    // A touchpad swipe the same way opens it.
    testenv::play(window.viewport(), over, testenv::touchpadSwipe(30, 250, {1, 0}));
    EXPECT_TRUE(root.showBox()) << "a 3 cm two-finger swipe";
}

TEST(AppDelegate, MenuHoldsTheItemsAndShortcutsAndReachesTheFocusedField)
{
    testenv::screens().set({builtIn({0, 0, 1512, 982}, true)});
    AppDelegate delegate;
    delegate.applicationDidFinishLaunching();
    ASSERT_TRUE(delegate.window());
    QStringList items;
    // One entry per action: "-" for a separator, else its text and shortcut.
    for (QMenu* menu : {delegate.applicationMenu(), delegate.editMenu()})
        for (QAction* a : menu->actions())
            items << (a->isSeparator() ? QStringLiteral("-") : a->text() + QLatin1Char(' ') + a->shortcut().toString());
    EXPECT_EQ(items, QStringList({"Quit ZORIM Ctrl+Q", "Undo Ctrl+Z", "Redo Ctrl+Shift+Z", "-", "Cut Ctrl+X", "Copy Ctrl+C",
                         "Paste Ctrl+V", "Select All Ctrl+A"}));
    EXPECT_EQ(delegate.editMenu()->title(), "Edit");
    // The eight menu entries minus the separator give seven actions on the window, so the
    // shortcuts fire there too.
    EXPECT_EQ(delegate.window()->actions().size(), 7) << "the shortcuts work in the window";

    // The window has taken the keyboard for the field.
    QEvent activate(QEvent::WindowActivate);
    // Activating the scene lets the field's focus take effect.
    QCoreApplication::sendEvent(delegate.window()->scene(), &activate);
    auto* field = new ui::TextField;
    field->setParentItem(delegate.window()->rootView());
    field->setFocused(true);
    field->insert(QStringLiteral("abc"));
    // Triggers every edit-menu action whose text matches the title.
    auto trigger = [&](const char* title) {
        for (QAction* a : delegate.editMenu()->actions())
            if (a->text() == QLatin1String(title))
                a->trigger();
    };
    trigger("Select All");
    trigger("Cut");
    // Select All then Cut empties the field.
    EXPECT_EQ(field->text(), "");
    trigger("Undo");
    EXPECT_EQ(field->text(), "abc");
    trigger("Paste");
    // The cut text was on the clipboard, so pasting after the undo appends it: "abc" + "abc".
    EXPECT_EQ(field->text(), "abcabc");

    // Outside a text field, Undo and Redo drive the window's undo manager.
    field->setFocused(false);
    int undone = 0;
    // Once no field has the focus, Undo runs the block registered on the window's undo manager,
    // exactly once.
    delegate.window()->undoManager().registerUndo(delegate.window(), [&] { ++undone; });
    trigger("Undo");
    EXPECT_EQ(undone, 1);
}

TEST(AppDelegate, MenuShortcutsWorkWhileThePanelHoldsTheKeyboardWithoutBeingActive)
{
    testenv::screens().set({builtIn({0, 0, 1512, 982}, true)});
    AppDelegate delegate;
    delegate.applicationDidFinishLaunching();
    NotchWindow& window = *delegate.window();
    // Holds for a window that was never activated, which is the state the shortcuts must work in.
    ASSERT_FALSE(window.isActiveWindow()) << "the panel never activates";
    // A key as the toolkit delivers it: the shortcut check first, then the press.
    const auto press = [&](int key, Qt::KeyboardModifiers modifiers, const QString& text) {
        QKeyEvent check(QEvent::ShortcutOverride, key, modifiers, text);
        QCoreApplication::sendEvent(&window, &check);
        QKeyEvent down(QEvent::KeyPress, key, modifiers, text);
        QCoreApplication::sendEvent(&window, &down);
    };

    int undone = 0;
    int redone = 0;
    // The undo block registers a redo block, so the Ctrl+Shift+Z below has something to run.
    window.undoManager().registerUndo(&window, [&] {
        ++undone;
        window.undoManager().registerUndo(&window, [&] { ++redone; });
    });
    press(Qt::Key_Z, Qt::ControlModifier, QStringLiteral("\x1a"));
    // The key reaches the window both as a shortcut check and as a press, yet the undo runs only
    // once.
    EXPECT_EQ(undone, 1) << "once, though the key came twice";
    press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, QStringLiteral("\x1a"));
    EXPECT_EQ(redone, 1);

}

TEST(AppDelegateDeathTest, QuitEndsTheApplicationLoopThoughThePanelNeverCloses)
{
    // The threadsafe style runs the test anew in a fresh child process, where the lambda builds
    // its own delegate and window.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto run = [] {
        testenv::screens().set({builtIn({0, 0, 1512, 982}, true)});
        AppDelegate delegate;
        delegate.applicationDidFinishLaunching();
        NotchWindow& window = *delegate.window();
        QEventLoop loop;
        // The Ctrl+Q press is queued, so it arrives once the loop below is running.
        QMetaObject::invokeMethod(&loop, [&] {
            QKeyEvent down(QEvent::KeyPress, Qt::Key_Q, Qt::ControlModifier, QStringLiteral("\x11"));
            QCoreApplication::sendEvent(&window, &down);
        }, Qt::QueuedConnection);
        // Runs in the same turn: a quit that was refused leaves the loop running.
        bool running = true;
        // Queued after the key press, this call reads whether the loop still counts as running
        // once the quit has been handled, then ends the loop either way.
        QMetaObject::invokeMethod(&loop, [&] {
            running = loop.isRunning();
            loop.exit();
        }, Qt::QueuedConnection);
        loop.exec();
        // Ends the child without running destructors: 0 when the loop had stopped, 3 when the quit
        // left it running.
        std::_Exit(running ? 3 : 0);
    };
    EXPECT_EXIT(run(), testing::ExitedWithCode(0), "");
}

TEST(NotchWindow, InputRegionFollowsThePanelsHitFrame)
{
    testenv::screens().set({builtIn({0, 0, 1512, 982}, true)});
    NotchWindow window;
    testenv::scheduler().runPending();
    auto& system = testenv::windowSystem();
    // The collapsed notch's hit area: 310 px wide and centred, (1000 - 310) / 2 = 345, and 54 px
    // high.
    EXPECT_EQ(system.inputRegion, QRegion(345, 0, 310, 54));
    window.rootView()->panelHover(true);
    testenv::scheduler().runPending();
    // After a single turn the region is already the open panel's, 386 × 112 from 307, together
    // with a 200 × 5 strip at the top from 400.
    EXPECT_EQ(system.inputRegion, QRegion(307, 0, 386, 112) + QRegion(400, 0, 200, 5)) << "expanded at once, not after the spring";
    window.rootView()->panelHover(false);
    testenv::scheduler().runPending();
    // Two turns run before the collapsed region is checked.
    testenv::scheduler().runPending();
    EXPECT_EQ(system.inputRegion, QRegion(345, 0, 310, 54));
}

TEST(NotchWindow, KeysAndScrollsReachTheMonitorsFirst)
{
    testenv::screens().set({builtIn({0, 0, 1512, 982}, true)});
    NotchWindow window;
    testenv::scheduler().runPending();
    NotchView& root = *window.rootView();
    root.panelHover(true);
    testenv::scheduler().runPending();

    QKeyEvent zoom(QEvent::KeyPress, Qt::Key_Equal, Qt::ControlModifier, QStringLiteral("="));
    QCoreApplication::sendEvent(&window, &zoom);
    // Control with = raises the window scale from 1.0 to 1.1.
    EXPECT_DOUBLE_EQ(root.settingsManager().windowScale(), 1.1) << "Control plays Command's part";

    // The monitors see a key once, before any shortcut: one they take triggers none.
    bool shortcut = false;
    QAction action(QStringLiteral("Zoom Out"));
    // A competing action on Control with minus; it must not fire, because the monitors see the key
    // first and take it.
    action.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Minus));
    QObject::connect(&action, &QAction::triggered, [&] { shortcut = true; });
    window.addAction(&action);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Minus, Qt::ControlModifier, QStringLiteral("-"));
    QCoreApplication::sendEvent(&window, &press);
    // The monitors took the key and undid the zoom, so the scale is 1.0 again.
    EXPECT_DOUBLE_EQ(root.settingsManager().windowScale(), 1.0);
    EXPECT_FALSE(shortcut);

    root.hardwareMonitor().setVolume(0.5);
    const QPoint at(500, 20);
    // No pixel delta and an angle delta of 120 upward, which is one wheel notch.
    QWheelEvent wheel(at, window.viewport()->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
        Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(window.viewport(), &wheel);
    // One notch at volume 0.5 raises it by 0.002.
    EXPECT_DOUBLE_EQ(root.hardwareMonitor().currentVolume(), 0.502) << "one notch, one line, 0.002";
}

TEST(Application, ASecondStartFindsTheFirstLogsOneLineAndEnds)
{
    // The real program, twice, on an offscreen screen with a private runtime folder.
    const QString runtime = testenv::makeTempDir(QStringLiteral("runtime"));
    // Owner-only permissions, as an XDG runtime directory must have.
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString home = testenv::makeTempDir(QStringLiteral("home"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    // The bus address names a socket path that does not exist, so the programs find no session
    // bus.
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=") + home + QStringLiteral("/no-bus"));
    // The program is expected beside the test binary.
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/zorim");
    ASSERT_TRUE(QFile::exists(program));

    TestProcess first;
    first.setProcessEnvironment(env);
    first.setProcessChannelMode(QProcess::MergedChannels);
    first.start(program);
    ASSERT_TRUE(first.waitForStarted());
    QByteArray firstOutput;
    // Reads until the placement line appears, or until 30 s pass with no new output.
    while (!firstOutput.contains("Updated Notch Frame") && first.waitForReadyRead(30000))
        firstOutput += first.readAll();
    ASSERT_TRUE(firstOutput.contains("Updated Notch Frame")) << firstOutput.toStdString();

    TestProcess second;
    second.setProcessEnvironment(env);
    // The same environment makes the second start meet the first.
    second.start(program);
    ASSERT_TRUE(second.waitForFinished(30000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    // The second start prints a single line and ends with status 0.
    EXPECT_EQ(second.readAllStandardOutput(), QByteArray("ZORIM: Already running; this start ends.\n"));
    EXPECT_EQ(first.state(), QProcess::Running) << "the first goes on";

    // The first process is still running, so it is terminated and waited for before the test ends.
    first.terminate();
    first.waitForFinished(30000);
}
