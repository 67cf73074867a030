/*
 * Builds the notch's full view tree in a PanelScene and checks scene geometry, which tab the
 * body's content routes to, the ears and hot zones, the HUD bar, the compact layer, dictation,
 * timers, status dots, window scale and drag-and-drop. The Body fixture finds views by object
 * name. It runs queued work with settle(), while scheduler().advance moves time for timed changes.
 * Several tests send real pointer, wheel or drag events through a QGraphicsView or the scene, and
 * some render the scene to images to prove that a change is drawn.
 */
#include "FakeScheduler.h"
#include "PanelScene.h"
#include "TestPlatform.h"

#include "clock/ClockManager.h"
#include "platform/Defaults.h"
#include "dictation/SpeechManager.h"
#include "dictation/WaveformView.h"
#include "media/MediaManager.h"
#include "panel/HUDBar.h"
#include "platform/ItemProvider.h"
#include "panel/NotchBody.h"
#include "panel/NotchRow.h"
#include "panel/NotchView.h"
#include "panel/PanelContent.h"
#include "panel/TopButtonBar.h"
#include "settings/SettingsManager.h"
#include "status/HardwareMonitor.h"
#include "status/HardwareStatus.h"
#include "ui/Animator.h"
#include "ui/Button.h"
#include "ui/Slider.h"
#include "ui/Shape.h"
#include "ui/Symbol.h"
#include "ui/Text.h"

#include <QGraphicsScene>
#include <QApplication>
#include <QGraphicsView>
#include <QWheelEvent>
#include <QTest>
#include <QGraphicsSceneDragDropEvent>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QUuid>

#include "SceneSearch.h"

#include <gtest/gtest.h>

namespace {

// The root view in a scene of the window's size, with its body, in virtual time.
class Body : public testing::Test {
protected:

    // Runs the work queued on the fake scheduler without moving time forward, so that state set
    // through a manager reaches the views.
    void settle() { testenv::scheduler().runPending(); }

    // Searches the tree under root for an item with this name, cast to T. A null result means the
    // view is not in the tree at all, and several tests rely on this to tell removal apart from
    // hiding.
    template <class T = ui::View>
    T* find(const QString& name) const
    {
        return testenv::findItem<T>(root, name);
    }
    // True only when the view exists and is visible, so a hidden view and a missing one read the
    // same.
    bool shown(const QString& name) const
    {
        const ui::View* v = find(name);
        return v && v->isVisible();
    }
    // Name of the tab the body's content shows now, such as "none", "home" or "box".
    QString tab() const { return PanelContent::tabName(body->row()->content()->tab()); }
    // Scene rectangle of the named view, or an empty rectangle when it is absent.
    QRectF sceneRectOf(const QString& name) const
    {
        const ui::View* v = find(name);
        return v ? v->mapRectToScene(v->rect()) : QRectF();
    }
    // Adds timers until one exists at index, then sets its duration in seconds and toggles it. On
    // a fresh timer this starts the countdown, so runTimer(300) reads 05:00.
    void runTimer(qint64 seconds, int index = 0)
    {
        ClockManager& clock = root->clockManager();
        while (clock.timers().size() <= index)
            clock.addTimer();
        const QUuid id = clock.timers()[index].id;
        clock.setTimerDuration(id, seconds);
        clock.toggleTimer(id);
    }

    // root and body are taken from panel, so panel must stay declared before them.
    PanelScene panel;
    QGraphicsScene& scene = panel.scene;
    NotchView* root = panel.root;
    NotchBody* body = panel.body;
};

} // namespace

TEST_F(Body, AtRestASmallNotchHangsFromTheTopCentreWithItsEarsAndFrame)
{
    // The window is 1000 wide. The 310-wide frame starts at 345, so its centre is 500. The
    // 220-wide notch sits between two 40-wide ears (350 + 40 = 390, 390 + 220 = 610), and the
    // 200-wide top strip is centred the same way.
    EXPECT_EQ(sceneRectOf("NotchBody.frame"), QRectF(345, 0, 310, 54));
    EXPECT_EQ(sceneRectOf("NotchRow.notch"), QRectF(390, 0.5, 220, 44)) << "centred beside the 45-point ears";
    EXPECT_EQ(sceneRectOf("NotchRow.leftEar"), QRectF(350, 0, 40, 45));
    EXPECT_EQ(sceneRectOf("NotchRow.rightEar"), QRectF(610, 0, 40, 45));
    EXPECT_EQ(sceneRectOf("NotchBody.topStrip"), QRectF(400, 0, 200, 5));
    EXPECT_EQ(tab(), "none");
    // The collapsed bar's close button accepts no mouse buttons. The hit area matches the frame
    // exactly.
    EXPECT_FALSE(find<ui::Button>("TopButtonBar.close")->acceptedMouseButtons()) << "the bar lets clicks through";
    EXPECT_EQ(body->hitArea(), QRegion(345, 0, 310, 54));
}

TEST_F(Body, EarsShowOnlyWhileCollapsedWithTheHotZonesOn)
{
    EXPECT_TRUE(shown("NotchRow.leftEar"));
    // Turning the hot zones off hides both ears, but the frame does not shrink.
    root->settingsManager().setEnableHotZones(false);
    settle();
    EXPECT_FALSE(shown("NotchRow.leftEar"));
    EXPECT_FALSE(shown("NotchRow.rightEar"));
    EXPECT_EQ(sceneRectOf("NotchBody.frame").width(), 310) << "the frame keeps room for them";

    root->settingsManager().setEnableHotZones(true);
    // Hovering expands the frame to 385 by 112, still centred (307.5 + 192.5 = 500), and hides the
    // ears.
    root->panelHover(true);
    settle();
    EXPECT_FALSE(shown("NotchRow.leftEar")) << "expanded";
    EXPECT_EQ(sceneRectOf("NotchBody.frame"), QRectF(307.5, 0, 385, 112));
    EXPECT_EQ(tab(), "home");

    // The HUD keeps the panel collapsed, tab or not.
    root->showBox.set(true);
    // The volume change brings up the HUD and holds the panel collapsed, so the ears show again
    // although showBox already routes the content to the box tab.
    root->hardwareMonitor().setVolume(0.3);
    settle();
    EXPECT_TRUE(shown("NotchRow.leftEar"));
    EXPECT_EQ(tab(), "box");
}

TEST_F(Body, EveryPointerEntryIntoAnEarRunsItsAction)
{
    // Real pointer motion over a shown view: each ear opens its tab every
    // time, also after it was hidden under the pointer by its own action.
    QGraphicsView view(&scene);
    // With no frame and no scroll bars, viewport points map to scene points with no offset.
    view.setFrameStyle(0);
    view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.resize(1000, 800);
    view.show();
    SettingsManager& settings = root->settingsManager();
    settings.setLeftNotchAction(settings::NotchHotCornerAction::smartMirror);
    settings.setRightNotchAction(settings::NotchHotCornerAction::clock);
    // A named track that is playing makes smartMirror choose the full player.
    root->mediaManager().setTrackName(QStringLiteral("Song"));
    root->mediaManager().setIsPlaying(true);
    settle();
    // A point well below the notch, where the pointer waits between entries.
    const QPoint away(100, 600);
    const QPoint left = view.mapFromScene(sceneRectOf("NotchRow.leftEar").center());
    const QPoint right = view.mapFromScene(sceneRectOf("NotchRow.rightEar").center());
    // Moves the pointer away and lets ten seconds pass, so the panel collapses and the ears
    // return. Every entry must start from this rest state, or a missed re-entry would go
    // unnoticed.
    const auto rest = [&] {
        QTest::mouseMove(view.viewport(), away);
        testenv::scheduler().advance(10);
        ASSERT_FALSE(body->derived().panelExpanded);
        ASSERT_TRUE(shown("NotchRow.leftEar"));
    };
    // Three rounds prove the action runs on every entry, not only the first, even though each
    // action hides the ear under the pointer.
    for (int round = 1; round <= 3; ++round) {
        rest();
        QTest::mouseMove(view.viewport(), left);
        settle();
        EXPECT_TRUE(root->showFullPlayer()) << "round " << round << ": music plays, so the player";
        rest();
        QTest::mouseMove(view.viewport(), right);
        settle();
        EXPECT_TRUE(root->showClock()) << "round " << round;
        EXPECT_FALSE(root->showFullPlayer());
    }
    rest();
    // Scene point (500, 20) lies inside the notch, which spans 390 to 610 across.
    QTest::mouseMove(view.viewport(), view.mapFromScene(QPointF(500, 20)));
    settle();
    EXPECT_TRUE(body->derived().panelExpanded) << "one motion into the notch expands it";
}

TEST_F(Body, ACopyShowsTheRingAtOnceAndFadesItOverSixTenths)
{
    // Animation is switched on so that the ring's fade is stepped by scheduler time. It is
    // switched off again at the end so other tests are not affected.
    ui::Animator::setEnabled(true);
    auto* ring = find<ui::Shape>("NotchRow.ring");
    // A render of the resting panel, compared later to tell whether the ring is being drawn.
    QImage rest(1000, 120, QImage::Format_ARGB32_Premultiplied);
    rest.fill(Qt::transparent);
    panel.render(rest);
    const auto drawnDiffers = [&] {
        QImage now(rest.size(), rest.format());
        now.fill(Qt::transparent);
        panel.render(now);
        return now != rest;
    };
    EXPECT_EQ(ring->opacity(), 0);

    root->copyReaction();
    settle();
    EXPECT_NEAR(ring->opacity(), 0.9, 0.01) << "the first frame shows the ring";
    EXPECT_TRUE(drawnDiffers());
    double last = ring->opacity();
    // Every tenth of a second the opacity is still above zero and below the last reading, so the
    // fade is gradual. The final 0.2 s takes the total to 0.7 s, past the 0.6 s fade, so the ring
    // is gone.
    for (double t : {0.1, 0.2, 0.3, 0.4, 0.5}) {
        testenv::scheduler().advance(0.1);
        EXPECT_GT(ring->opacity(), 0) << t;
        EXPECT_LT(ring->opacity(), last) << t << ": fading";
        last = ring->opacity();
    }
    testenv::scheduler().advance(0.2);
    EXPECT_EQ(ring->opacity(), 0);
    EXPECT_FALSE(drawnDiffers()) << "gone again";
    ui::Animator::setEnabled(false);
}

TEST_F(Body, ThePlayersVolumeSliderDragsAndScrollsWithoutTheHudTakingItsPlace)
{
    QGraphicsView view(&scene);
    view.setFrameStyle(0);
    view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.resize(1000, 800);
    view.show();
    root->panelHover(true);
    // Hovering with showFullPlayer set opens the player tab, which holds the volume slider under
    // test.
    root->showFullPlayer.set(true);
    settle();
    ASSERT_EQ(tab(), "player");
    HardwareMonitor& hud = root->hardwareMonitor();
    auto* slider = find<ui::Slider>("volume");
    ASSERT_TRUE(slider);
    const QRectF track = slider->mapRectToScene(slider->rect());
    // Points at 20% and 80% across the slider track, on its centre line.
    const QPoint from = view.mapFromScene(QPointF(track.left() + track.width() * 0.2, track.center().y()));
    const QPoint to = view.mapFromScene(QPointF(track.left() + track.width() * 0.8, track.center().y()));

    // The press alone sets the volume near 0.2. The player tab stays in place, because the HUD
    // does not take over.
    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, from);
    settle();
    EXPECT_NEAR(hud.currentVolume(), 0.2, 0.05);
    EXPECT_EQ(tab(), "player") << "the slider stays under the pointer";
    QTest::mouseMove(view.viewport(), to);
    settle();
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, to);
    settle();
    EXPECT_NEAR(hud.currentVolume(), 0.8, 0.05) << "the drag went on to the end";
    EXPECT_FALSE(hud.showHUD());
    EXPECT_EQ(tab(), "player");

    auto* catcher = find("volumeScroll");
    const QPoint over = view.mapFromScene(catcher->mapToScene(catcher->rect().center()));
    // An angle delta of -360 is three standard 120-unit wheel notches downward. The volume is
    // expected to drop by 0.005 per notch, 0.015 in all, again without the HUD.
    QWheelEvent wheel(over, view.viewport()->mapToGlobal(over), QPoint(), QPoint(0, -360), Qt::NoButton, Qt::NoModifier,
        Qt::NoScrollPhase, false);
    const double before = hud.currentVolume();
    QApplication::sendEvent(view.viewport(), &wheel);
    settle();
    EXPECT_NEAR(hud.currentVolume(), before - 0.015, 1e-9) << "three notches down";
    EXPECT_FALSE(hud.showHUD());
    EXPECT_EQ(tab(), "player");
    EXPECT_TRUE(body->derived().panelExpanded);
}

TEST_F(Body, EarHoverAndClickRunTheirAction)
{
    // Hover enter followed at once by leave, as when a pointer passes through.
    const auto enter = [&](const char* ear) {
        QGraphicsSceneHoverEvent e(QEvent::GraphicsSceneHoverEnter);
        scene.sendEvent(find(QString::fromLatin1(ear)), &e);
        QGraphicsSceneHoverEvent leave(QEvent::GraphicsSceneHoverLeave);
        scene.sendEvent(find(QString::fromLatin1(ear)), &leave);
    };
    const auto click = [&](const char* ear) {
        // Press and release at (5, 5), inside the ear, make a click.
        QGraphicsSceneMouseEvent press(QEvent::GraphicsSceneMousePress);
        press.setButton(Qt::LeftButton);
        press.setPos(QPointF(5, 5));
        scene.sendEvent(find(QString::fromLatin1(ear)), &press);
        QGraphicsSceneMouseEvent release(QEvent::GraphicsSceneMouseRelease);
        release.setButton(Qt::LeftButton);
        release.setPos(QPointF(5, 5));
        scene.sendEvent(find(QString::fromLatin1(ear)), &release);
    };
    // The left ear is set to do nothing and the right ear to open the clock.
    root->settingsManager().setLeftNotchAction(settings::NotchHotCornerAction::none);
    root->settingsManager().setRightNotchAction(settings::NotchHotCornerAction::clock);
    settle();
    enter("NotchRow.leftEar");
    click("NotchRow.leftEar");
    settle();
    EXPECT_EQ(tab(), "none") << "None does nothing";

    // Hover alone runs the right ear's action. The panel expands, so the ears hide.
    enter("NotchRow.rightEar");
    settle();
    EXPECT_EQ(tab(), "clock");
    EXPECT_FALSE(shown("NotchRow.rightEar")) << "expanded: the ears go";

    // After the panel is reset to collapsed, a click with no hover runs the left ear's new box
    // action.
    root->showClock.set(false);
    root->manualExpanded.set(false);
    root->settingsManager().setLeftNotchAction(settings::NotchHotCornerAction::box);
    settle();
    click("NotchRow.leftEar");
    settle();
    EXPECT_EQ(tab(), "box");
}

TEST_F(Body, RoutingTakesTheFirstSetFlagInItsOrder)
{
    struct Case {
        std::vector<panel::ViewState<bool> NotchView::*> flags;
        const char* tab;
    };
    // Each case sets a lower-priority flag together with a higher one, and expects the higher one
    // to win. The priority order is settings, control center, calendar, clock, box, mirror,
    // player, and then home from manualExpanded alone.
    const Case cases[] = {
        {{&NotchView::showBox, &NotchView::showSettings}, "settings"},
        {{&NotchView::showCalendar, &NotchView::showControlCenter}, "controlCenter"},
        {{&NotchView::showClock, &NotchView::showCalendar}, "calendar"},
        {{&NotchView::showBox, &NotchView::showClock}, "clock"},
        {{&NotchView::showMirror, &NotchView::showBox}, "box"},
        {{&NotchView::showFullPlayer, &NotchView::showMirror}, "mirror"},
        {{&NotchView::showFullPlayer}, "player"},
        {{&NotchView::manualExpanded}, "home"},
    };
    for (const Case& c : cases) {
        // Every flag is cleared and settled before the case's own flags are set, so nothing
        // carries over from the previous case.
        for (auto* flag : {&root->showSettings, &root->showControlCenter, &root->showCalendar, &root->showClock, &root->showBox,
                 &root->showMirror, &root->showFullPlayer, &root->manualExpanded})
            flag->set(false);
        settle();
        for (auto member : c.flags)
            (root->*member).set(true);
        settle();
        EXPECT_EQ(tab(), c.tab);
        // The routed tab's view must also exist under its tab name.
        EXPECT_TRUE(find(QStringLiteral("PanelContent.tab.") + c.tab)) << c.tab;
    }
}

TEST_F(Body, TheControlCenterTabIsThePanelAndItsCloseButtonClosesIt)
{
    root->showControlCenter.set(true);
    settle();
    ASSERT_EQ(tab(), "controlCenter");
    ui::View* tabView = find(QStringLiteral("PanelContent.tab.controlCenter"));
    ASSERT_TRUE(tabView);
    // The search starts at the tab view, so the top bar's own close button cannot be found
    // instead.
    auto* close = testenv::findItem<ui::Button>(tabView, QStringLiteral("close"));
    ASSERT_TRUE(close) << "the control center's own close button";
    close->click();
    // One second passes so the close can take effect before the flag is read.
    testenv::scheduler().advance(1);
    EXPECT_FALSE(root->showControlCenter());
    EXPECT_NE(tab(), "controlCenter");
}

TEST_F(Body, TheHUDBarShowsOnlyForAnEnabledKindAndComesBeforeThePlayer)
{
    root->showFullPlayer.set(true);
    // A brightness change shows the HUD bar ahead of the player tab, and the body narrows to 200.
    root->hardwareMonitor().setBrightness(0.4);
    settle();
    EXPECT_EQ(tab(), "hudBar");
    EXPECT_EQ(body->derived().size.width, 200);

    // With the brightness HUD turned off, the HUD still holds the panel collapsed. No tab shows,
    // and the compact dots appear behind it.
    root->settingsManager().setEnableHUDBrightness(false);
    settle();
    EXPECT_EQ(tab(), "none") << "not expanded while the HUD shows, and its kind is off";
    EXPECT_TRUE(find("PanelContent.dots")) << "the compact layer shows behind";

    // After 2.1 s the HUD has hidden and the player tab comes back.
    testenv::scheduler().advance(2.1);
    EXPECT_EQ(tab(), "player") << "the HUD hid";
}

TEST_F(Body, CompactLayerOnlyWhileNotExpanded)
{
    // A running 300-second timer puts a compact row reading 05:00 in the notch and widens the
    // notch to 360.
    runTimer(300);
    settle();
    EXPECT_TRUE(find("PanelContent.timerRow"));
    EXPECT_EQ(find<ui::Text>("MiniTimerRow.time")->text(), "05:00");
    EXPECT_EQ(sceneRectOf("NotchRow.notch").width(), 360);
    EXPECT_TRUE(find("PanelContent.dots"));
    EXPECT_FALSE(find("DictationOverlay"));

    // Recording swaps the status dots for the dictation overlay, which shows the recognized text
    // and a waveform.
    root->speechManager().setIsRecording(true);
    root->speechManager().setRecognizedText(QStringLiteral("hello there"));
    settle();
    EXPECT_FALSE(find("PanelContent.dots"));
    ASSERT_TRUE(find("DictationOverlay"));
    EXPECT_EQ(find<ui::Text>("DictationText")->text(), "hello there");
    EXPECT_TRUE(find<WaveformView>("WaveformView"));

    // Expanding removes the compact parts from the tree entirely, while the level meter stays.
    root->manualExpanded.set(true);
    settle();
    EXPECT_FALSE(find("PanelContent.timerRow"));
    EXPECT_FALSE(find("DictationOverlay"));
    EXPECT_FALSE(find("PanelContent.dots"));
    EXPECT_TRUE(find("NotchRow.meter")) << "the level meter lies over the expanded panel too";
}

TEST_F(Body, DictatedTextShowsInsideTheRecordingNotch)
{
    root->speechManager().setIsRecording(true);
    // A long sentence checks that the text is fitted inside the 55-high recording notch rather
    // than spilling below it.
    root->speechManager().setRecognizedText(QStringLiteral("remind me to water the plants on the balcony tomorrow"));
    // Both level styles are checked: waveform bars and the pulse ring.
    for (bool bars : {true, false}) {
        root->settingsManager().setUseWaveformForDictation(bars);
        settle();
        const QRectF notch = sceneRectOf("NotchRow.notch");
        ASSERT_EQ(notch.height(), 55) << "the size rule is unchanged";
        const QRectF text = sceneRectOf("DictationText");
        ASSERT_FALSE(text.isEmpty());
        EXPECT_GE(text.top(), notch.top()) << bars;
        EXPECT_LE(text.bottom(), notch.bottom()) << bars << ": inside the notch, so drawn";
        // The overlay's own level view (the notch row's meter is another).
        const ui::View* view = testenv::findItem<ui::View>(find("DictationOverlay"), bars ? "WaveformView" : "PulseView");
        // The pulse view is found inside the overlay, so the notch row's own meter is not picked
        // up.
        ASSERT_TRUE(view);
        if (!bars)
            view = static_cast<const ui::View*>(view->parentItem()); // the ring's 80-point frame
        const QRectF level = view->mapRectToScene(view->rect());
        EXPECT_LE(text.bottom(), level.top()) << bars << ": above the level view, not over it";
        // The top of the level view sits 37 points below the notch top for bars and 25 for the
        // ring's frame, within half a point.
        EXPECT_NEAR(level.top() - notch.top(), bars ? 37 : 25, 0.5) << bars << ": the level view keeps its place";
    }

    // Drawn: the text's pixels show inside the notch.
    root->settingsManager().setUseWaveformForDictation(true);
    // The waveform style with level zero keeps everything except the text the same in both
    // renders, so any pixel difference comes from the text.
    root->speechManager().setAudioLevel(0);
    settle();
    QImage with(1000, 120, QImage::Format_ARGB32_Premultiplied);
    with.fill(Qt::transparent);
    panel.render(with);
    root->speechManager().setRecognizedText(QString());
    settle();
    QImage without(with.size(), with.format());
    without.fill(Qt::transparent);
    panel.render(without);
    EXPECT_NE(with, without);
}

TEST_F(Body, TopTimerRowShowsTheMostUrgentTimerElseARunningStopwatch)
{
    root->manualExpanded.set(true);
    settle();
    // Expanded with nothing running, no top timer row is shown.
    EXPECT_FALSE(find("NotchRow.timerRow"));

    // Starting the first stopwatch shows the row with a time containing a dot, which marks
    // stopwatch format.
    root->clockManager().toggleStopwatch(root->clockManager().stopwatches().first().id);
    settle();
    ASSERT_TRUE(find("NotchRow.timerRow"));
    EXPECT_TRUE(find<ui::Text>("MiniTimerRow.time")->text().contains(QLatin1Char('.'))) << "the stopwatch";

    // With timers of 100 s and 50 s running, the row shows the shorter one, 00:50, in place of the
    // stopwatch.
    runTimer(100, 0);
    runTimer(50, 1);
    settle();
    EXPECT_EQ(testenv::findItem<ui::Text>(find("NotchRow.timerRow"), "MiniTimerRow.time")->text(), "00:50");

    // On the clock tab the top row is removed.
    root->showClock.set(true);
    settle();
    EXPECT_FALSE(find("NotchRow.timerRow")) << "not on the clock tab";
}

TEST_F(Body, HUDBarDrawsTheLevelAndTakesDragsAndTheMuteClick)
{
    HardwareMonitor& hud = root->hardwareMonitor();
    hud.setVolume(0.5);
    settle();
    auto* bar = find<HUDBar>("HUDBar");
    ASSERT_TRUE(bar);
    // A volume of 0.5 fills 60 of the 120-point track, so the fill grows linearly across 120
    // points.
    EXPECT_EQ(HUDBar::fillWidth(bar->level()), 60);
    EXPECT_EQ(find<ui::Symbol>("HUDBar.symbol")->name(), "speaker.wave.2.fill");
    EXPECT_EQ(find("HUDBar.track")->size(), QSizeF(120, 47));

    // Drag positions are clamped. -20 gives volume 0 and mutes, 500 gives 1, and fillWidth(7)
    // stops at the full 120.
    bar->dragTo(-20);
    EXPECT_EQ(hud.currentVolume(), 0);
    EXPECT_TRUE(hud.isMuted());
    EXPECT_EQ(find<ui::Symbol>("HUDBar.symbol")->name(), "speaker.slash.fill");
    bar->dragTo(500);
    EXPECT_EQ(hud.currentVolume(), 1);
    EXPECT_EQ(HUDBar::fillWidth(7), 120);

    // The speaker icon toggles mute and leaves the level unchanged.
    find<ui::Button>("HUDBar.icon")->click();
    EXPECT_TRUE(hud.isMuted());
    EXPECT_EQ(hud.currentVolume(), 1) << "the mute click leaves the level";

    hud.setBrightness(0.1);
    settle();
    // A drag to 30 of 120 points sets brightness to 0.25, and the sun icon does not toggle mute.
    bar->dragTo(30);
    EXPECT_EQ(hud.currentBrightness(), 0.25);
    EXPECT_EQ(find<ui::Symbol>("HUDBar.symbol")->name(), "sun.max.fill");
    find<ui::Button>("HUDBar.icon")->click();
    EXPECT_TRUE(hud.isMuted()) << "the sun is no button";
}

TEST_F(Body, TopButtonBarFollowsHoverAndTabsAndItsButtonsAct)
{
    // Hovering shows the bar fully opaque. The calendar tab keeps it, while the box tab hides it
    // with opacity 0.
    root->panelHover(true);
    settle();
    auto* bar = find<TopButtonBar>("TopButtonBar");
    EXPECT_TRUE(bar->isShown());
    EXPECT_EQ(bar->opacity(), 1);
    root->showCalendar.set(true);
    settle();
    EXPECT_TRUE(bar->isShown()) << "the calendar keeps it";
    root->showCalendar.set(false);
    root->showBox.set(true);
    settle();
    EXPECT_FALSE(bar->isShown());
    EXPECT_EQ(bar->opacity(), 0);
    root->showBox.set(false);
    settle();
    bar->settingsButton()->click();
    settle();
    EXPECT_EQ(tab(), "settings");
    root->showSettings.set(false);
    settle();
    // The close button forces a collapse, so the hover that is still active no longer keeps the
    // panel open.
    bar->closeButton()->click();
    settle();
    EXPECT_TRUE(root->forceCollapsed());
    EXPECT_EQ(tab(), "none") << "hover alone no longer holds it open";
}

TEST_F(Body, StatusDotsFollowTheDevices)
{
    HardwareStatus& status = root->hardwareStatus();
    EXPECT_FALSE(shown("StatusDots.bluetooth"));
    // The dots update with no settle. The two dots shown sit 6 apart, are centred on x = 500, and
    // end 6 points above the notch's lower edge at 0.5 + 44.
    status.setIsBluetoothOn(true);
    status.setIsMicInUse(true);
    EXPECT_TRUE(shown("StatusDots.bluetooth"));
    EXPECT_TRUE(shown("StatusDots.mic"));
    EXPECT_FALSE(shown("StatusDots.wifi"));
    const QRectF blue = sceneRectOf("StatusDots.bluetooth");
    const QRectF orange = sceneRectOf("StatusDots.mic");
    EXPECT_EQ(orange.left() - blue.right(), 6) << "absent dots take no room";
    EXPECT_EQ((blue.left() + orange.right()) / 2, 500) << "centred";
    EXPECT_EQ(blue.bottom(), 0.5 + 44 - 6) << "6 points above the notch's lower edge";
}

TEST_F(Body, WindowScaleScalesAboutTheTopCentreAndAnUnusableOneIsLimited)
{
    // Scaling by 1.5 about the top centre turns the 310 by 54 frame into 465 by 81, with left edge
    // 500 - 232.5 = 267.5. The 220 by 44 notch at y 0.5 becomes 330 by 66 at y 0.75.
    root->settingsManager().setWindowScale(1.5);
    settle();
    EXPECT_EQ(sceneRectOf("NotchBody.frame"), QRectF(267.5, 0, 465, 81));
    EXPECT_EQ(sceneRectOf("NotchRow.notch"), QRectF(335, 0.75, 330, 66));

    // A scale of 7 is drawn at 2, giving a 620 by 108 hit area whose left edge is 500 - 310 = 190.
    root->settingsManager().setWindowScale(7);
    settle();
    EXPECT_EQ(body->hitArea(), QRegion(190, 0, 620, 108)) << "drawn at 2";
}

TEST(BodyScale, AStoredScaleOutsideTheRangeIsReported)
{
    // The stored scale is read when the panel is built, and the out-of-range value is logged.
    testenv::defaults().setDouble(QStringLiteral("kWindowScale"), 7);
    PanelScene panel;
    EXPECT_TRUE(testenv::logged(QStringLiteral("NotchView: window scale 7.0 is outside 0.5 to 2.0; drawing at 2.0")));
}

TEST_F(Body, FileDragsOpenTheBoxAndADropOfManyFilesIsTakenWhole)
{
    QMimeData data;
    QList<QUrl> urls;
    // A thousand local file URLs, none of them real files, check that a large drop is taken as
    // one.
    for (int i = 0; i < 1000; ++i)
        urls << QUrl::fromLocalFile(QStringLiteral("/tmp/none/file%1.txt").arg(i));
    data.setUrls(urls);
    // Sends one drag event of the given type with this data to the frame at scene point (500, 20),
    // and reports whether it was accepted.
    auto send = [&](QEvent::Type type) {
        QGraphicsSceneDragDropEvent e(type);
        e.setMimeData(&data);
        e.setScenePos(QPointF(500, 20));
        e.setPossibleActions(Qt::CopyAction);
        e.setProposedAction(Qt::CopyAction);
        scene.sendEvent(find("NotchBody.frame"), &e);
        return e.isAccepted();
    };
    // The drag enter is accepted, marks a file drag and opens the box tab. The drop is accepted
    // and ends the drag, and the box stays open a second later.
    EXPECT_TRUE(send(QEvent::GraphicsSceneDragEnter));
    EXPECT_TRUE(root->isDraggingFile());
    settle();
    EXPECT_EQ(tab(), "box");
    EXPECT_TRUE(send(QEvent::GraphicsSceneDrop));
    EXPECT_FALSE(root->isDraggingFile());
    testenv::scheduler().advance(1);
    EXPECT_TRUE(root->showBox());

}

TEST_F(Body, DragsWithoutALocalFileChangeNothing)
{
    // A text clipping, a web link, and a link dragged with its page's text.
    QMimeData text;
    // Three kinds of drag with no local file: plain text, a web link, and links together with the
    // page's text.
    text.setText(QStringLiteral("just words"));
    QMimeData link;
    link.setUrls({QUrl(QStringLiteral("https://example.org/page"))});
    QMimeData linkAndText;
    linkAndText.setUrls({QUrl(QStringLiteral("https://example.org/a")), QUrl(QStringLiteral("ftp://example.org/b"))});
    linkAndText.setText(QStringLiteral("https://example.org/a"));
    for (QMimeData* data : {&text, &link, &linkAndText}) {
        // No drag enter, drag move or drop is accepted for any of them.
        for (QEvent::Type type : {QEvent::GraphicsSceneDragEnter, QEvent::GraphicsSceneDragMove, QEvent::GraphicsSceneDrop}) {
            QGraphicsSceneDragDropEvent e(type);
            e.setMimeData(data);
            e.setScenePos(QPointF(500, 20));
            e.setProposedAction(Qt::CopyAction);
            scene.sendEvent(find("NotchBody.frame"), &e);
            EXPECT_FALSE(e.isAccepted()) << data->formats().join(' ').toStdString() << " " << type;
        }
        settle();
        testenv::scheduler().advance(1);
        EXPECT_FALSE(root->isDraggingFile());
        EXPECT_FALSE(root->showBox()) << "the box tab stays closed";
        EXPECT_FALSE(root->manualExpanded());
    }
    // No log line mentions the box, so no box work began.
    EXPECT_TRUE(testenv::logLines().filter(QStringLiteral("Box")).isEmpty()) << testenv::logLines().join('\n').toStdString();

    // Files and a link together: only the file is passed on.
    const QString file = QDir::temp().filePath(QStringLiteral("zorim-drop-%1.txt").arg(QUuid::createUuid().toString(QUuid::Id128)));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
    f.close();
    QMimeData mixed;
    mixed.setUrls({QUrl(QStringLiteral("https://example.org/page")), QUrl::fromLocalFile(file)});
    // From a web link and a local file together, fileUrlProviders keeps only the file, giving one
    // provider.
    const auto providers = platform::ItemProvider::fileUrlProviders(mixed);
    ASSERT_EQ(providers.size(), 1);
    std::optional<QByteArray> loaded;
    // The provider delivers the file's encoded URL, which arrives after settle().
    providers.first()->loadDataRepresentation(platform::ItemProvider::fileUrlType,
        [&](std::optional<QByteArray> data, std::optional<QString>) { loaded = data; });
    settle();
    EXPECT_EQ(loaded, QUrl::fromLocalFile(file).toEncoded());
    QFile::remove(file);
}

TEST(WaveformView, BarHeightsFollowTheLevelWithinTwoAndFifteen)
{
    // Heights stay within 2 to 15. Levels 0 and 0.0019 give the floor of 2, level 0.2 reaches 15,
    // and a third argument of 0.5 halves that to 7.5. The first argument also matters: 0 gives 3
    // where 20 gives 15. A NaN level draws at the floor.
    EXPECT_EQ(WaveformView::height(20, 0, 1), 2);
    EXPECT_EQ(WaveformView::height(20, 0.0019, 1), 2);
    EXPECT_EQ(WaveformView::height(20, 0.2, 1), 15);
    EXPECT_EQ(WaveformView::height(20, 0.2, 0.5), 7.5);
    EXPECT_EQ(WaveformView::height(0, 0.2, 1), 3);
    EXPECT_EQ(WaveformView::height(39, 5, 0.5), 2) << "a level above 1 draws like 1";
    EXPECT_EQ(WaveformView::height(10, std::nan(""), 1), 2);
}
