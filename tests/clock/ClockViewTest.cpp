/*
 * Tests the clock tab. ClockView builds its tab bar from the settings' mode order and switches,
 * changes mode on hover and click, and dismisses on a backward swipe; the face follows its sun-row
 * switch and formats time under a fixed locale and zone. Inside the full panel scene, a ringing
 * timer brings the clock tab forward, and the first card and its buttons are drawn where clicks
 * reach them. ClockTab places one ClockView on a 450 by 320 stage and shares its ClockManager and
 * SettingsManager with the test. ClockFace sets an English (United States) default locale and a
 * fixed local zone for its lifetime.
 */
#include "FakeScheduler.h"
#include "LocalZone.h"
#include "PanelScene.h"
#include "TestPlatform.h"

#include "clock/ClockManager.h"
#include "clock/ClockModeView.h"
#include "clock/ClockView.h"
#include "clock/TimerCardView.h"
#include "clock/TimerModeView.h"
#include "panel/PanelContent.h"
#include "platform/ScrollEvent.h"
#include "settings/SettingsManager.h"
#include "ui/Animator.h"
#include "ui/Button.h"
#include "ui/ScrollGestureView.h"
#include "ui/ScrollView.h"
#include "ui/Symbol.h"
#include "ui/Text.h"

#include <QGraphicsView>
#include <QTest>
#include <QWheelEvent>

#include "SceneSearch.h"
#include "Stage.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

template <class T = ui::View>
T* find(QGraphicsItem* root, const QString& name)
{
    return testenv::findItem<T>(root, name);
}

// The clock tab at the size the panel gives it, in a shown view for real pointer events.
class ClockTab : public ::testing::Test {
protected:
    ClockTab()
    {
        stage.scene.addItem(view);
        view->setGeometry(QRectF(0, 0, 450, 320));
    }

    // Lists the tabs in the order the view holds them, by each mode's raw name.
    QStringList tabNames() const
    {
        QStringList names;
        for (const ClockMode mode : view->tabs())
            names << rawValue(mode);
        return names;
    }
    // The tabs drawn as selected: white on a faint white background.
    QStringList selectedTabs() const
    {
        QStringList names;
        for (const ClockMode mode : view->tabs()) {
            auto* tab = find<ui::Button>(view, "ClockView.tab." + rawValue(mode));
            // Relies on the caption being the label's second subview.
            auto* caption = dynamic_cast<ui::Text*>(tab->label()->subviews().at(1));
            if (caption->color() == QColor(Qt::white))
                names << rawValue(mode);
        }
        return names;
    }
    // Which content shows below the divider.
    QString content() const
    {
        for (const char* name : {"ClockModeView", "TimerModeView", "StopwatchModeView", "ClockView.placeholder"}) {
            if (find(view, QString::fromLatin1(name)))
                return QString::fromLatin1(name);
        }
        return {};
    }
    void hover(ui::View* item)
    {
        // Moves the pointer with no button pressed to the centre of the item's rectangle, mapped
        // into viewport points by the stage.
        QTest::mouseMove(stage.view.viewport(), stage.at(item, item->rect().center()));
    }

    ClockManager clock;
    SettingsManager settings;
    // Counts the calls of the dismiss callback given to the view below.
    int dismissed = 0;
    testenv::Stage stage{QSize(450, 320)};
    ClockView* view = new ClockView(clock, settings, [this] { ++dismissed; });
};

TEST_F(ClockTab, TabsFollowTheStoredOrderAndSwitches)
{
    struct Case {
        const char* name;
        QStringList order;
        QMap<QString, bool> enabled;
        ClockMode mode;
        QStringList tabs;
        QStringList selected;
        const char* content;
    };
    const QStringList all{"Clock", "Timer", "Stopwatch"};
    // In "unknown names and repeats", "Bogus" and "Timer " are dropped with a log line and the
    // second "Clock" is a repeat, leaving Clock and Timer. In "empty order" no tabs show, yet the
    // clock face still does.
    const Case cases[] = {
        {"defaults", all, {{"Clock", true}, {"Timer", true}, {"Stopwatch", true}}, ClockMode::clock, all, {"Clock"},
            "ClockModeView"},
        {"two tabs, mode without a tab", {"Stopwatch", "Clock"}, {}, ClockMode::timer, {"Stopwatch", "Clock"}, {},
            "TimerModeView"},
        {"a missing switch counts as on", all, {{"Clock", true}}, ClockMode::stopwatch, all, {"Stopwatch"},
            "StopwatchModeView"},
        {"unknown names and repeats", {"clock", "Clock", "Bogus", "Timer ", "Timer", "Clock"}, {}, ClockMode::timer,
            {"Clock", "Timer"}, {"Timer"}, "TimerModeView"},
        {"current mode off", all, {{"Timer", false}}, ClockMode::timer, {"Clock", "Stopwatch"}, {},
            "ClockView.placeholder"},
        {"every mode off", all, {{"Clock", false}, {"Timer", false}, {"Stopwatch", false}}, ClockMode::clock, {}, {},
            "ClockView.placeholder"},
        {"empty order", {}, {}, ClockMode::clock, {}, {}, "ClockModeView"},
    };
    for (const Case& c : cases) {
        settings.setClockModeOrder(c.order);
        settings.setEnabledClockModes(c.enabled);
        clock.setMode(c.mode);
        EXPECT_EQ(tabNames(), c.tabs) << c.name;
        EXPECT_EQ(selectedTabs(), c.selected) << c.name;
        EXPECT_EQ(content(), c.content) << c.name;
        // The shown tabs share the bar's width equally, below 40 points of room, 50 high.
        const auto count = c.tabs.size();
        for (qsizetype i = 0; i < count; ++i) {
            auto* tab = find(view, "ClockView.tab." + c.tabs[i]);
            const QRectF r = tab->mapRectToItem(view, tab->rect());
            // With three tabs, each is 150 wide, starting at 0, 150 and 300.
            EXPECT_NEAR(r.width(), 450.0 / static_cast<double>(count), 0.01) << c.name;
            EXPECT_NEAR(r.left(), 450.0 * static_cast<double>(i) / static_cast<double>(count), 0.01) << c.name;
            EXPECT_EQ(r.top(), 40) << c.name;
            EXPECT_EQ(r.height(), 50) << c.name;
        }
    }
    EXPECT_TRUE(testenv::logged("ClockView: Ignoring unknown clock mode in the mode order: Bogus"));
    EXPECT_TRUE(testenv::logged("ClockView: Ignoring unknown clock mode in the mode order: Timer "));
    EXPECT_TRUE(testenv::logged("ClockView: Ignoring repeated clock mode in the mode order: Clock"));
    EXPECT_EQ(settings.clockModeOrder(), (QStringList{})) << "the view never writes the settings";
}

TEST_F(ClockTab, PassingOverATabPicksItAndAClickToo)
{
    auto* timerTab = find(view, "ClockView.tab.Timer");
    auto* stopwatchTab = find(view, "ClockView.tab.Stopwatch");
    hover(timerTab);
    EXPECT_EQ(clock.mode(), ClockMode::timer);
    EXPECT_EQ(content(), "TimerModeView");
    // Sweeping across leaves the last tab entered; leaving the bar changes nothing.
    hover(stopwatchTab);
    // The point (225, 250) lies below the bar; moving there keeps Stopwatch as the mode.
    QTest::mouseMove(stage.view.viewport(), QPoint(225, 250));
    EXPECT_EQ(clock.mode(), ClockMode::stopwatch);
    EXPECT_EQ(selectedTabs(), QStringList{"Stopwatch"});

    auto* clockTab = find<ui::Button>(view, "ClockView.tab.Clock");
    // The point (3, 47) sits near the bottom-left corner of the Clock cell.
    QTest::mouseClick(stage.view.viewport(), Qt::LeftButton, {}, stage.at(clockTab, QPointF(3, 47)));
    EXPECT_EQ(clock.mode(), ClockMode::clock) << "the whole 50-point cell counts";

    // Choosing a shown tab leaves the placeholder.
    settings.setEnabledClockModes({{"Clock", false}});
    EXPECT_EQ(content(), "ClockView.placeholder");
    hover(find(view, "ClockView.tab.Timer"));
    EXPECT_EQ(content(), "TimerModeView");
}

TEST_F(ClockTab, OnlyABackwardSwipeCloses)
{
    using Phase = platform::ScrollEvent::Phase;
    auto* gestures = find<ScrollGestureView>(view, "ClockView.gestures");
    // As these calls use it, scrollWheel takes the horizontal delta, the vertical delta and the
    // phase. A vertical scroll or a positive horizontal delta leaves the view open; a negative
    // horizontal delta in the began phase calls the dismiss callback once.
    gestures->scrollWheel({0, -40, Phase::began});
    gestures->scrollWheel({30, 0, Phase::began});
    EXPECT_EQ(dismissed, 0) << "scrolling and a forward swipe do nothing";
    gestures->scrollWheel({-30, 0, Phase::began});
    EXPECT_EQ(dismissed, 1);

    // Over the timer list, a swipe passes the list by and reaches the catcher
    // beneath; an upward scroll moves the list and closes nothing.
    clock.setMode(ClockMode::timer);
    clock.addTimer();
    auto* list = find<TimerModeView>(view, "TimerModeView");
    ASSERT_TRUE(list);
    const QPoint at = stage.at(list, list->rect().center());
    // Each wheel event below gets a timestamp 1000 later than the one before.
    quint64 timestamp = 10000;
    const auto trackpad = [&](QPoint pixels) {
        QWheelEvent wheel(at, stage.view.viewport()->mapToGlobal(at), pixels, QPoint(), Qt::NoButton, Qt::NoModifier,
            Qt::ScrollBegin, false);
        wheel.setTimestamp(timestamp += 1000);
        QApplication::sendEvent(stage.view.viewport(), &wheel);
    };
    trackpad(QPoint(0, -40));
    // A vertical pixel delta of -40 moves the list's offset to 40, and the list stays open.
    EXPECT_EQ(list->scrollView()->contentOffset().y(), 40);
    trackpad(QPoint(-30, 0));
    EXPECT_EQ(dismissed, 2);

    // This view has no dismiss callback; the test checks only that a backward swipe is handled
    // without one.
    ClockView bare(clock, settings);
    find<ScrollGestureView>(&bare, "ClockView.gestures")->scrollWheel({-30, 0, Phase::began});
}

TEST_F(ClockTab, SunRowFollowsItsSwitchWhileOpen)
{
    // Turning the switch off hides the same row in the same face, and the face's ideal height
    // shrinks; turning it back on shows the row again.
    auto* face = find<ClockModeView>(view, "ClockModeView");
    ASSERT_TRUE(face);
    auto* sun = find(view, "ClockModeView.sun");
    auto* date = find(view, "ClockModeView.date");
    EXPECT_TRUE(sun->isVisible());
    const qreal withSun = face->idealSize().height();
    settings.setShowSunriseSunset(false);
    EXPECT_EQ(find<ClockModeView>(view, "ClockModeView"), face) << "the same face";
    EXPECT_FALSE(sun->isVisible());
    // The stack ends with the date line: no room is kept for the row.
    EXPECT_EQ(face->idealSize().height(), date->mapRectToItem(face, date->rect()).bottom());
    EXPECT_LT(face->idealSize().height(), withSun);
    settings.setShowSunriseSunset(true);
    EXPECT_TRUE(sun->isVisible());
}

// The face's texts in an English (United States) locale.
class ClockFace : public ::testing::Test {
protected:
    // previous is built before the constructor body runs, so it holds the default locale in effect
    // at that point, which the destructor restores.
    ClockFace() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    ~ClockFace() override { QLocale::setDefault(previous); }

    QString text(QGraphicsItem* root, const char* name) { return find<ui::Text>(root, QString::fromLatin1(name))->text(); }

    QLocale previous;
    // Holds the local zone these tests compute in; the local times below are built against it.
    LocalZone zone{"America/Los_Angeles"};
};

TEST_F(ClockFace, TwelveHourTimeWithTheLocalesMarker)
{
    struct Case {
        QTime local;
        const char* time;
        const char* period;
    };
    // Midnight hours read 12, afternoon hours drop to 1 to 11 with no padding (13:05:09 shows
    // 1:05:09), and the period follows the locale's AM/PM markers.
    const Case cases[] = {
        {QTime(0, 5), "12:05:00", "AM"},
        {QTime(0, 30), "12:30:00", "AM"},
        {QTime(12, 0), "12:00:00", "PM"},
        {QTime(13, 5, 9), "1:05:09", "PM"},
        {QTime(23, 59), "11:59:00", "PM"},
    };
    for (const Case& c : cases) {
        // Each case sets the fake now from a local time converted to UTC, then builds a fresh
        // engine and face, so the face shows that moment from the start.
        testenv::scheduler().setNow(QDateTime(QDate(2026, 12, 13), c.local, Qt::LocalTime).toUTC());
        ClockManager clock;
        ClockModeView face(clock, true);
        EXPECT_EQ(text(&face, "ClockModeView.time"), c.time);
        EXPECT_EQ(text(&face, "ClockModeView.period"), c.period);
        EXPECT_EQ(text(&face, "ClockModeView.date"), "Sunday, December 13");
        // The marker sits on the time's first baseline.
        auto* time = find<ui::Text>(&face, "ClockModeView.time");
        auto* period = find<ui::Text>(&face, "ClockModeView.period");
        // The two first baselines must agree within half a point in scene coordinates.
        EXPECT_NEAR(time->mapToScene(0, time->firstBaseline()).y(), period->mapToScene(0, period->firstBaseline()).y(), 0.5);
    }
    // A 24-hour locale keeps the 12-hour time, with its own markers.
    const QDateTime evening(QDate(2026, 12, 13), QTime(18, 0), Qt::LocalTime);
    const QLocale german(QLocale::German, QLocale::Germany);
    // timeText and periodText are static, so the German check needs no face; the period comes from
    // the given locale's pmText.
    EXPECT_EQ(ClockModeView::timeText(evening), "6:00:00");
    EXPECT_EQ(ClockModeView::periodText(evening, german), german.pmText());
}

TEST_F(ClockFace, SunTimesInTheLocalClockOrDashes)
{
    testenv::scheduler().setNow(QDateTime(QDate(2026, 6, 21), QTime(9, 0), Qt::LocalTime).toUTC());
    ClockManager clock;
    ClockModeView face(clock, true);
    // With no tick yet there are no sun times, so both fields show dashes.
    EXPECT_EQ(text(&face, "ClockModeView.sunrise"), "--:--") << "not computed before the first tick";
    EXPECT_EQ(text(&face, "ClockModeView.sunset"), "--:--");
    // updateLocation computes the times at once, and the face shows them in the local zone's
    // 12-hour form with the marker.
    clock.updateLocation(37.323, -122.0322);
    EXPECT_EQ(text(&face, "ClockModeView.sunrise"), "5:47 AM");
    EXPECT_EQ(text(&face, "ClockModeView.sunset"), "8:32 PM");
    // A place in another zone shows in this machine's clock.
    clock.updateLocation(51.5, 0);
    EXPECT_EQ(text(&face, "ClockModeView.sunrise"), "8:42 PM");
    // Clearing only the sunrise blanks that field and leaves the sunset shown.
    clock.setSunrise(std::nullopt);
    EXPECT_EQ(text(&face, "ClockModeView.sunrise"), "--:--");
    EXPECT_NE(text(&face, "ClockModeView.sunset"), "--:--");
}

TEST_F(ClockFace, FollowsTheClockAndAChangeOfTimeZone)
{
    // The fake now is one second before local midnight, so one advance rolls the time, period and
    // date together.
    testenv::scheduler().setNow(QDateTime(QDate(2026, 3, 2), QTime(23, 59, 59), Qt::LocalTime).toUTC());
    ClockManager clock;
    ClockModeView face(clock, false);
    auto* time = find<ui::Text>(&face, "ClockModeView.time");
    const QRectF before = time->mapRectToScene(time->rect());
    testenv::scheduler().advance(1.0);
    EXPECT_EQ(time->text(), "12:00:00");
    EXPECT_EQ(text(&face, "ClockModeView.period"), "AM");
    EXPECT_EQ(text(&face, "ClockModeView.date"), "Tuesday, March 3");

    // The system clock moves to another zone while the face is open.
    {
        // While this object lives, the face shows the other zone's time on the next tick; once the
        // block ends, the fixture's zone returns and the face shows 12:00:02.
        LocalZone tokyo("Asia/Tokyo");
        testenv::scheduler().advance(1.0);
        EXPECT_EQ(time->text(), "5:00:01");
        EXPECT_EQ(text(&face, "ClockModeView.period"), "PM");
        EXPECT_EQ(text(&face, "ClockModeView.date"), "Tuesday, March 3");
    }
    testenv::scheduler().advance(1.0);
    EXPECT_EQ(time->text(), "12:00:02");
    EXPECT_EQ(clock.timers().size(), 1) << "nothing lost from the engine";
    // The time line keeps its height across the rollover and the zone changes.
    EXPECT_EQ(time->mapRectToScene(time->rect()).height(), before.height());
}

// A timer that runs out while another tab shows brings up the clock tab on its card.
TEST(ClockTabInPanel, RingingTimerBringsUpItsCard)
{
    // Turns ui::Animator off for this test and back on when it leaves scope, including an early
    // return from a failed ASSERT.
    struct NoAnimations {
        NoAnimations() { ui::Animator::setEnabled(false); }
        ~NoAnimations() { ui::Animator::setEnabled(true); }
    } noAnimations;
    struct Case {
        const char* name;
        std::function<void(NotchView&)> open;
        const char* tab;
    };
    // Each case opens a different part of the panel before the timer runs out; a 2-second timer
    // advanced by 4 seconds is ringing.
    const Case cases[] = {
        {"home", [](NotchView& v) { v.isHovering.set(true); }, "clock"},
        {"box", [](NotchView& v) { v.showBox.set(true); }, "clock"},
        {"player", [](NotchView& v) { v.showFullPlayer.set(true); v.isHovering.set(true); }, "clock"},
        // Earlier in the routing order: that tab stays in front.
        {"calendar", [](NotchView& v) { v.showCalendar.set(true); }, "calendar"},
    };
    for (const Case& c : cases) {
        testenv::installFakes();
        // Each case builds a fresh panel after installFakes, so no state from the previous case
        // remains.
        PanelScene panel;
        NotchView& root = *panel.root;
        c.open(root);
        ClockManager& clock = root.clockManager();
        const QUuid id = clock.timers().first().id;
        clock.setTimerDuration(id, 2);
        clock.toggleTimer(id);
        testenv::scheduler().advance(4.0);
        ASSERT_TRUE(clock.anyRinging()) << c.name;
        auto* content = find<PanelContent>(&root, "PanelContent");
        EXPECT_EQ(PanelContent::tabName(content->tab()), c.tab) << c.name;
        EXPECT_TRUE(root.showClock()) << c.name;
        // Only cases that end on the clock tab go on to check the ringing card.
        if (QLatin1String(c.tab) != QLatin1String("clock"))
            continue;
        EXPECT_EQ(clock.mode(), ClockMode::timer);
        auto* card = find<TimerCardView>(content->tabView(), "TimerCardView");
        ASSERT_TRUE(card) << c.name;
        auto* timesUp = find(card, "TimerCardView.timesUp");
        EXPECT_TRUE(timesUp->isVisible()) << c.name;
        // Drawn inside the panel, below the tab bar.
        const QRectF r = timesUp->mapRectToScene(timesUp->rect());
        EXPECT_TRUE(content->mapRectToScene(content->rect()).contains(r)) << c.name;
        EXPECT_GT(r.top(), 96) << c.name;
    }
}

} // namespace

namespace {

// Where a view is drawn and can be clicked: inside its list's window and the panel's outline.
bool inSight(const NotchBody& body, const ui::View* list, const QGraphicsItem* item)
{
    const QRectF r = item->sceneBoundingRect();
    return list->sceneBoundingRect().contains(r) && body.outline().contains(r);
}

// A card's rounded frame, inside its side margins, is drawn whole.
bool cardInSight(const NotchBody& body, const ui::View* list, const QGraphicsItem* card)
{
    // The frame is the card's scene rectangle with 20 points cut from each side, rounded at 12.
    // The path itself, not only its bounds, must lie inside the outline, so the rounded corners
    // count.
    QPainterPath frame;
    frame.addRoundedRect(card->sceneBoundingRect().adjusted(20, 0, -20, 0), 12, 12);
    return list->sceneBoundingRect().contains(frame.boundingRect()) && body.outline().contains(frame);
}

} // namespace

// At the default size the first card shows whole, its buttons under the
// pointer without scrolling: the lists get the room below the tab bar.
TEST(ClockTabInPanel, TheFirstCardShowsWholeWithItsButtons)
{
    struct NoAnimations {
        NoAnimations() { ui::Animator::setEnabled(false); }
        ~NoAnimations() { ui::Animator::setEnabled(true); }
    } noAnimations;
    testenv::installFakes();
    PanelScene panel;
    NotchView& root = *panel.root;
    ClockManager& clock = root.clockManager();
    // A separate frameless view with no scroll bars, so mapFromScene gives the viewport points
    // that clicks are sent to, with no frame or scroll-bar offset.
    QGraphicsView window(&panel.scene);
    window.setFrameStyle(0);
    window.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    window.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    window.resize(1000, 800);
    window.show();
    root.showClock.set(true);
    clock.setMode(ClockMode::timer);
    // Runs the fake scheduler's queued tasks before anything is measured.
    testenv::scheduler().runPending();
    // Marks a failure without stopping if the button is missing or hidden, otherwise clicks its
    // scene centre and runs the queued tasks.
    const auto click = [&](const QString& name) {
        auto* button = find(&root, name);
        EXPECT_TRUE(button && button->isVisible()) << name.toStdString();
        if (!button)
            return;
        QTest::mouseClick(window.viewport(), Qt::LeftButton, {}, window.mapFromScene(button->sceneBoundingRect().center()));
        testenv::scheduler().runPending();
    };

    auto* list = find(&root, "TimerModeView.scroll");
    ASSERT_TRUE(list);
    EXPECT_LE(list->sceneBoundingRect().bottom(), panel.body->derived().size.edgeHeight)
        << "the list ends where the panel's sides do: nothing scrolls out beside its point";
    const auto* card = find(&root, "TimerCardView");
    EXPECT_TRUE(cardInSight(*panel.body, list, card)) << "the card and its frame";
    for (const char* name : {"TimerCardView.startPause", "TimerCardView.reset", "TimerCardView.+5m"})
        EXPECT_TRUE(inSight(*panel.body, list, find(&root, name))) << name;
    const QUuid id = clock.timers().first().id;
    click("TimerCardView.startPause");
    EXPECT_TRUE(clock.timers().first().isRunning) << "Start took the click where it is drawn";

    // Ringing: the card with Stop and Repeat in sight, and Stop takes its click.
    clock.toggleTimer(id);
    clock.setTimerDuration(id, 1);
    clock.toggleTimer(id);
    testenv::scheduler().advance(2.0);
    ASSERT_TRUE(clock.anyRinging());
    // The list and card are looked up again for the ringing face instead of reusing the earlier
    // pointers.
    EXPECT_TRUE(cardInSight(*panel.body, find(&root, "TimerModeView.scroll"), find(&root, "TimerCardView")));
    for (const char* name : {"TimerCardView.stop", "TimerCardView.repeat"})
        EXPECT_TRUE(inSight(*panel.body, find(&root, "TimerModeView.scroll"), find(&root, name))) << name;
    click("TimerCardView.stop");
    EXPECT_FALSE(clock.anyRinging());

    clock.setMode(ClockMode::stopwatch);
    testenv::scheduler().runPending();
    // The stopwatch mode has its own list, searched by its own name after the mode change.
    list = find(&root, "StopwatchModeView.scroll");
    ASSERT_TRUE(list);
    for (const char* name : {"StopwatchCardView.lapReset", "StopwatchCardView.startStop"})
        EXPECT_TRUE(inSight(*panel.body, list, find(&root, name))) << name;
    click("StopwatchCardView.startStop");
    EXPECT_TRUE(clock.stopwatches().first().isRunning);
}
