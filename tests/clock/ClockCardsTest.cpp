/*
 * Drives the timer and stopwatch card lists with real mouse clicks in a shown view. It checks that
 * each card's buttons send commands to the ClockManager for that card's own record, and that each
 * card's face mirrors the record's state. The CardStage fixture builds one list on the fixture's
 * ClockManager and places it in a 450 by 900 stage. Tests load records with setTimers or
 * setStopwatches, then look up a card's parts by a name built from the card's objectName, a dot
 * and the part name. Virtual time from the fake scheduler moves running stopwatches and the
 * ringing pulse.
 */
#include "FakeScheduler.h"
#include "TestPlatform.h"

#include "clock/AdjustButton.h"
#include "clock/CircularActionButton.h"
#include "clock/ClockManager.h"
#include "clock/StopwatchCardView.h"
#include "clock/StopwatchModeView.h"
#include "clock/TimerCardView.h"
#include "clock/TimerModeView.h"
#include "ui/Colors.h"
#include "ui/ScrollView.h"
#include "ui/Shape.h"
#include "ui/Text.h"

#include <QTest>

#include "SceneSearch.h"
#include "Stage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

// Thin wrapper over testenv::findItem so that lookups read find<T>(root, name). Callers such as
// shown test the result for null before using it.
template <class T = ui::View>
T* find(QGraphicsItem* root, const QString& name)
{
    return testenv::findItem<T>(root, name);
}

// A list in a shown view tall enough for a few cards; clicks are real pointer events.
template <class List>
class CardStage : public ::testing::Test {
protected:
    // The list is sized to the whole 450 by 900 stage, so several cards fit before the list has to
    // scroll.
    CardStage()
    {
        stage.scene.addItem(list);
        list->setGeometry(QRectF(0, 0, 450, 900));
    }

    // The card index picks from cards(), and the search runs only inside that card. For example,
    // card 1 and "reset" searches that card for its own objectName followed by ".reset", so parts
    // of other cards never match.
    template <class T = ui::View>
    T* part(int card, const QString& name) const
    {
        ui::View* c = list->cards().at(card);
        return find<T>(c, c->objectName() + QLatin1Char('.') + name);
    }
    // A missing part counts as hidden, so one check covers parts that are absent and parts that
    // are only made invisible.
    bool shown(int card, const QString& name) const
    {
        auto* item = part(card, name);
        return item && item->isVisible();
    }
    // Precondition: the part exists and is a ui::Text. Unlike shown, this helper does no null
    // check.
    QString text(int card, const QString& name) const { return part<ui::Text>(card, name)->text(); }
    // Sends a real press and release at the centre of the item's bounding rectangle, mapped into
    // viewport points by the stage, so the click goes through the scene's hit testing. A failed
    // ASSERT_TRUE returns only from this helper: the test is marked failed but the caller keeps
    // running.
    void click(QGraphicsItem* item)
    {
        ASSERT_TRUE(item);
        QTest::mouseClick(stage.view.viewport(), Qt::LeftButton, {}, stage.at(item, item->boundingRect().center()));
    }
    void click(int card, const QString& name) { click(part(card, name)); }

    // Declared first, so the engine is built before the list below is created from it and is
    // destroyed after the stage.
    ClockManager clock;
    testenv::Stage stage{QSize(450, 900)};
    // Raw pointer that the constructor hands to the stage's scene; the fixture never deletes it
    // itself.
    List* list = new List(clock);
};

using TimerCards = CardStage<TimerModeView>;
using StopwatchCards = CardStage<StopwatchModeView>;

// An empty label still gets the 44 by 32 floor. A long label widens the adjust button but keeps
// its 32-point height, while a circle button stays 60 by 60 whatever its title.
TEST(ClockButtons, AdjustButtonsKeepTheirFloorAndCircleButtonsTheirSize)
{
    int clicks = 0;
    AdjustButton empty(QString(), [&] { ++clicks; });
    EXPECT_EQ(empty.idealSize(), QSizeF(44, 32));
    AdjustButton wide(QStringLiteral("A much longer label"), [] {});
    EXPECT_GT(wide.idealSize().width(), 44);
    EXPECT_EQ(wide.idealSize().height(), 32);

    CircularActionButton circle(QStringLiteral("A title far wider than the circle"), ui::colors::green(), Qt::white, [] {});
    EXPECT_EQ(circle.idealSize(), QSizeF(60, 60));

    // The adjust button takes clicks on its whole rectangle, the circle only on its disc.
    testenv::Stage stage({200, 200});
    stage.scene.addItem(&empty);
    empty.setGeometry(QRectF(0, 0, 44, 32));
    QTest::mouseClick(stage.view.viewport(), Qt::LeftButton, {}, stage.at(&empty, QPointF(1, 1)));
    EXPECT_EQ(clicks, 1);
    int circleClicks = 0;
    CircularActionButton disc(QStringLiteral("Go"), ui::colors::green(), Qt::white, [&] { ++circleClicks; });
    stage.scene.addItem(&disc);
    disc.setGeometry(QRectF(100, 100, 60, 60));
    // The disc's centre is at (30, 30) with a radius of 30. The point (3, 3) lies about 38 points
    // from the centre, so it falls outside; (30, 5) lies 25 points above the centre, so it falls
    // inside.
    QTest::mouseClick(stage.view.viewport(), Qt::LeftButton, {}, stage.at(&disc, QPointF(3, 3)));
    EXPECT_EQ(circleClicks, 0) << "the corner lies outside the disc";
    QTest::mouseClick(stage.view.viewport(), Qt::LeftButton, {}, stage.at(&disc, QPointF(30, 5)));
    EXPECT_EQ(circleClicks, 1);
    // The buttons live on this function's stack, and a QGraphicsScene deletes the items it still
    // holds when it is destroyed. Taking both out first keeps the stage from deleting stack
    // objects.
    stage.scene.removeItem(&empty);
    stage.scene.removeItem(&disc);
}

// Each case loads two timers and clicks a button on the second card. The check reads the second
// record, and the first must still equal its original, so a command sent to the wrong id fails the
// test.
TEST_F(TimerCards, EachButtonSendsItsCommandForItsTimer)
{
    struct Case {
        const char* button;
        TimerModel timer;
        std::function<void(const TimerModel&)> check;
    };
    // As the checks show, the first two arguments are the duration and the remaining seconds. The
    // third and fourth set the running and ringing flags. For example, "+5m" on 300 seconds gives
    // a duration of 600.
    const Case cases[] = {
        {"+5m", TimerModel(300, 300), [](const TimerModel& t) { EXPECT_EQ(t.duration, 600); }},
        {"+1m", TimerModel(300, 180), [](const TimerModel& t) {
             EXPECT_EQ(t.duration, 360);
             EXPECT_EQ(t.remaining, 360) << "the time already run is dropped";
         }},
        {"Clear", TimerModel(300, 300), [](const TimerModel& t) { EXPECT_EQ(t.duration, 0); }},
        {"reset", TimerModel(300, 120), [](const TimerModel& t) { EXPECT_EQ(t.remaining, 300); }},
        {"startPause", TimerModel(300, 120), [](const TimerModel& t) { EXPECT_TRUE(t.isRunning); }},
        {"startPause", TimerModel(300, 120, true), [](const TimerModel& t) { EXPECT_FALSE(t.isRunning); }},
        {"stop", TimerModel(300, 0, false, true), [](const TimerModel& t) {
             EXPECT_FALSE(t.isRinging);
             EXPECT_FALSE(t.isRunning);
             EXPECT_EQ(t.remaining, 0) << "silenced, not refilled";
         }},
        {"repeat", TimerModel(300, 0, false, true), [](const TimerModel& t) {
             EXPECT_FALSE(t.isRinging);
             EXPECT_TRUE(t.isRunning);
             EXPECT_EQ(t.remaining, 300);
         }},
    };
    // setTimers replaces both records each round, so one case's command cannot carry over into the
    // next.
    for (const Case& c : cases) {
        // The second card's timer is the one under test; the first stays as it is.
        const TimerModel other(60, 60);
        clock.setTimers({other, c.timer});
        click(1, c.button);
        ASSERT_EQ(clock.timers().size(), 2) << c.button;
        EXPECT_EQ(clock.timers().first(), other) << c.button;
        c.check(clock.timers().at(1));
    }
    // After all cases the alarm is off, so neither the stop case nor the repeat case on a ringing
    // timer leaves it sounding.
    EXPECT_FALSE(clock.isAlarmSounding());
}

// Each case puts one timer through one face state. "A hundred hours" shows that hours are not
// capped at two digits: 360000 s is 100 h, shown as 100:00:00. The time turns red whenever nothing
// remains.
TEST_F(TimerCards, FacesFollowTheTimersState)
{
    struct Case {
        const char* name;
        TimerModel timer;
        const char* time;
        QColor timeColor;
        bool adjust;
        const char* startPause;
        QColor startPauseColor;
    };
    const QColor white(Qt::white);
    const Case cases[] = {
        {"ready", TimerModel(300, 300), "05:00", white, true, "Start", ui::colors::green()},
        {"running", TimerModel(300, 299, true), "04:59", white, false, "Pause", ui::colors::orange()},
        {"cleared", TimerModel(0, 0), "00:00", ui::colors::red(), true, "Start", ui::colors::green()},
        {"expired", TimerModel(300, 0), "00:00", ui::colors::red(), true, "Start", ui::colors::green()},
        {"a hundred hours", TimerModel(360000, 360000), "100:00:00", white, true, "Start", ui::colors::green()},
    };
    qreal height = -1;
    for (const Case& c : cases) {
        clock.setTimers({c.timer});
        EXPECT_FALSE(shown(0, "ringing")) << c.name;
        EXPECT_EQ(text(0, "time"), c.time) << c.name;
        EXPECT_EQ(part<ui::Text>(0, "time")->color(), c.timeColor) << c.name;
        EXPECT_EQ(shown(0, "+5m"), c.adjust) << c.name;
        auto* startPause = part<CircularActionButton>(0, "startPause");
        EXPECT_EQ(startPause->title(), c.startPause) << c.name;
        EXPECT_EQ(startPause->color(), c.startPauseColor) << c.name;
        EXPECT_EQ(startPause->textColor(), c.startPauseColor) << c.name;
        EXPECT_FALSE(shown(0, "remove")) << "the last timer cannot be removed";
        // Starting or pausing keeps the card's height.
        const qreal h = list->cards().first()->size().height();
        // The first case only records its height. Every later case must match it, so moving
        // between ready, running, cleared and expired never resizes the card.
        if (height >= 0) {
            EXPECT_EQ(h, height) << c.name;
        }
        height = h;
    }
}

// The second timer starts out ringing, so its card shows the ringing face and outline while the
// first card keeps the normal face.
TEST_F(TimerCards, RingingCardPulsesWithThePublicationsOnly)
{
    auto& scheduler = testenv::scheduler();
    clock.setTimers({TimerModel(300, 300), TimerModel(10, 0, false, true)});
    EXPECT_TRUE(shown(1, "ringing"));
    EXPECT_FALSE(shown(1, "normal")) << "no time, adjust row, Reset or Start";
    EXPECT_EQ(text(1, "timesUp"), "Time's Up!");
    EXPECT_EQ(part<ui::Text>(1, "timesUp")->color(), ui::colors::gmailRed());
    EXPECT_EQ(part<CircularActionButton>(1, "stop")->color(), ui::colors::gray());
    EXPECT_EQ(part<CircularActionButton>(1, "repeat")->color(), ui::colors::orange());
    EXPECT_TRUE(shown(1, "outline"));
    EXPECT_FALSE(shown(0, "outline"));

    const auto pulse = [&] { return part(1, "timesUp")->scaleEffect().x(); };
    // The factor is 1 + 0.05·sin(8t), with t in seconds since the epoch from the same fake
    // scheduler the engine reads, so it always stays between 0.95 and 1.05.
    const auto expected = [&] {
        return 1 + 0.05 * std::sin(8 * static_cast<double>(scheduler.now().toMSecsSinceEpoch()) / 1000.0);
    };
    EXPECT_DOUBLE_EQ(pulse(), expected());
    // Between publications the factor stays; the engine's next one moves it.
    const qreal held = pulse();
    // Half a virtual second brings no publication, so the factor keeps its old value; a full
    // second does bring one, and the factor moves to the new expected value.
    scheduler.advance(0.5);
    EXPECT_EQ(pulse(), held);
    scheduler.advance(0.5);
    EXPECT_DOUBLE_EQ(pulse(), expected());
    EXPECT_NE(pulse(), held);
    EXPECT_GE(pulse(), 0.95);
    EXPECT_LE(pulse(), 1.05);

    // Stop silences without refilling, so the card goes back to the normal face with 00:00 in red
    // and a Start button, and the outline disappears.
    click(1, "stop");
    EXPECT_FALSE(shown(1, "ringing"));
    EXPECT_EQ(text(1, "time"), "00:00");
    EXPECT_EQ(part<ui::Text>(1, "time")->color(), ui::colors::red());
    EXPECT_EQ(part<CircularActionButton>(1, "startPause")->title(), "Start");
    EXPECT_FALSE(shown(1, "outline"));
}

// Starting from the engine's one default timer, two adds make three cards, and each shows a remove
// button while more than one card exists.
TEST_F(TimerCards, CardsBelongToTheirTimers)
{
    clock.addTimer();
    clock.addTimer();
    ASSERT_EQ(list->cards().size(), 3);
    const QList<ui::View*> before = list->cards();
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(shown(i, "remove"));
    // A new card goes below the last, above the add button, which stands 30 points lower.
    ui::View* last = list->cards().last();
    // Both rectangles are mapped into the list's coordinates, so they are compared in one space.
    const QRectF lastRect = last->mapRectToItem(list, last->rect());
    const QRectF add = list->addButton()->mapRectToItem(list, list->addButton()->rect());
    EXPECT_EQ(add.top(), lastRect.bottom() + 30);

    click(1, "remove");
    ASSERT_EQ(list->cards().size(), 2);
    // Comparing pointers, not contents, shows that the list keeps the surviving card objects
    // instead of rebuilding them.
    EXPECT_EQ(list->cards(), (QList<ui::View*>{before[0], before[2]})) << "the others keep their card and order";
    click(0, "remove");
    ASSERT_EQ(list->cards(), QList<ui::View*>{before[2]});
    EXPECT_FALSE(shown(0, "remove")) << "the remaining card loses its remove button";

    // The add button appends a timer whose card shows 05:00 and the label "Timer".
    click(list->addButton());
    ASSERT_EQ(clock.timers().size(), 2);
    EXPECT_EQ(text(1, "time"), "05:00");
    // cards() returns ui::View pointers; in this list every card is a TimerCardView, which the
    // static_cast relies on.
    EXPECT_EQ(static_cast<TimerCardView*>(list->cards().at(1))->timer().label, "Timer");
}

TEST_F(TimerCards, ManyTimersScrollWithTheAddButton)
{
    // Clearing all timers leaves the add button alone in the list.
    clock.setTimers({});
    // The add button stands alone, 20 points below the top.
    EXPECT_EQ(list->addButton()->mapToItem(list, QPointF()).y(), 20);
    QList<TimerModel> timers;
    // Fifty timers of 1 to 50 minutes overflow the 900-point list, so the scroll view gets a
    // positive maximum offset.
    for (int i = 0; i < 50; ++i)
        timers << TimerModel(60 * (i + 1), 60 * (i + 1));
    clock.setTimers(timers);
    ASSERT_EQ(list->cards().size(), 50);
    ui::ScrollView* scroll = list->scrollView();
    ASSERT_GT(scroll->maximumOffset().y(), 0);
    // Scrolling to the end must bring the add button into the last 100 points of the list, and a
    // real click there still reaches it.
    scroll->scrollTo(QPointF(0, scroll->maximumOffset().y()));
    const QRectF add = list->addButton()->mapRectToItem(list, list->addButton()->rect());
    EXPECT_LE(add.bottom(), 900);
    EXPECT_GT(add.top(), 800) << "scrolled into view with the cards";
    click(list->addButton());
    EXPECT_EQ(list->cards().size(), 51);
}

// lapReset reads Lap while running and Reset while stopped, always gray with white text.
// startStop's text colour equals its fill: red while running, green while stopped.
TEST_F(StopwatchCards, ButtonsFollowTheSnapshotsRunningState)
{
    struct Case {
        const char* button;
        StopwatchModel stopwatch;
        std::function<void(const StopwatchModel&)> check;
    };
    // Lap while running puts the current time, 12.5, at the front of the laps, so the list stays
    // newest first.
    const Case cases[] = {
        {"lapReset", StopwatchModel(12.5, true, {3.2}), [](const StopwatchModel& s) {
             EXPECT_EQ(s.laps, (QList<double>{12.5, 3.2})) << "Lap while running";
         }},
        {"lapReset", StopwatchModel(12.5, false, {3.2}), [](const StopwatchModel& s) {
             EXPECT_EQ(s.time, 0) << "Reset while stopped";
             EXPECT_TRUE(s.laps.isEmpty());
         }},
        {"startStop", StopwatchModel(4, false), [](const StopwatchModel& s) { EXPECT_TRUE(s.isRunning); }},
        {"startStop", StopwatchModel(4, true), [](const StopwatchModel& s) { EXPECT_FALSE(s.isRunning); }},
    };
    for (const Case& c : cases) {
        const StopwatchModel other(1, false);
        clock.setStopwatches({other, c.stopwatch});
        const bool running = c.stopwatch.isRunning;
        auto* lapReset = part<CircularActionButton>(1, "lapReset");
        EXPECT_EQ(lapReset->title(), running ? "Lap" : "Reset");
        EXPECT_EQ(lapReset->color(), ui::colors::gray());
        EXPECT_EQ(lapReset->textColor(), QColor(Qt::white));
        auto* startStop = part<CircularActionButton>(1, "startStop");
        EXPECT_EQ(startStop->title(), running ? "Stop" : "Start");
        EXPECT_EQ(startStop->color(), running ? ui::colors::red() : ui::colors::green());
        EXPECT_EQ(startStop->textColor(), startStop->color());
        click(1, c.button);
        ASSERT_EQ(clock.stopwatches().size(), 2);
        EXPECT_EQ(clock.stopwatches().first(), other);
        c.check(clock.stopwatches().at(1));
    }
    // The loop leaves two stopwatches. Removing the second leaves one, whose card then hides its
    // remove button, just as the last timer's card does.
    click(1, "remove");
    EXPECT_EQ(clock.stopwatches().size(), 1);
    EXPECT_FALSE(shown(0, "remove"));
}

// Laps are stored newest first, so row 0 carries the highest number. With five laps the rows read
// Lap 5, Lap 4, Lap 3; with 1000 laps the numbering still counts all of them.
TEST_F(StopwatchCards, ShowsTheThreeNewestLapsNumberedAmongAll)
{
    struct Case {
        int laps;
        QStringList names;
    };
    const Case cases[] = {
        {0, {}},
        {1, {"Lap 1"}},
        {3, {"Lap 3", "Lap 2", "Lap 1"}},
        {5, {"Lap 5", "Lap 4", "Lap 3"}},
        {1000, {"Lap 1000", "Lap 999", "Lap 998"}},
    };
    for (const Case& c : cases) {
        QList<double> laps;
        for (int i = c.laps; i >= 1; --i)
            laps << 1.25 * i; // newest first, each the time elapsed at its mark
        clock.setStopwatches({StopwatchModel(2000, false, laps, QString())});
        EXPECT_EQ(shown(0, "laps"), c.laps > 0);
        QStringList names;
        // shownLaps comes from the card itself, so the loop visits every row the card can draw and
        // skips the hidden ones.
        for (int row = 0; row < StopwatchCardView::shownLaps; ++row) {
            const QString lap = QStringLiteral("lap%1").arg(row);
            if (!shown(0, lap))
                continue;
            names << text(0, lap + ".name");
            EXPECT_EQ(text(0, lap + ".time"), ClockManager::formatTime(laps.at(row))) << "cumulative, not a split";
        }
        EXPECT_EQ(names, c.names) << c.laps;
    }
    EXPECT_EQ(text(0, "label"), "") << "an empty name shows as it is";
    // 2000 seconds shows as 33:20.00: minutes are not folded into hours in the stopwatch form.
    EXPECT_EQ(text(0, "time"), "33:20.00");

    // A running stopwatch counts up on screen, without a timer of the card's own.
    clock.setStopwatches({StopwatchModel()});
    // The click starts the stopwatch through the card, and one virtual second of engine ticks
    // shows as 00:01.00.
    click(0, "startStop");
    testenv::scheduler().advance(1.0);
    EXPECT_EQ(text(0, "time"), "00:01.00");
}

} // namespace
