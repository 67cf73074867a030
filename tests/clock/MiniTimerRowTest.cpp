/*
 * Checks the small row that shows one timer or stopwatch snapshot with its buttons. The tests
 * cover the time's text and colour, which buttons exist in each state, where the time and the last
 * button sit, and that each button sends its command to the ClockManager for the snapshot's id.
 * Children are found by object name through the scene search helper, so every lookup depends on
 * the row naming its items "MiniTimerRow.*". A missing name gives null, which the tests use to
 * check that a button is absent.
 */
#include "TestPlatform.h"

#include "clock/ClockManager.h"
#include "clock/MiniTimerRow.h"
#include "ui/Button.h"
#include "ui/Shape.h"
#include "ui/Symbol.h"
#include "ui/Text.h"

#include "SceneSearch.h"

#include <gtest/gtest.h>

namespace {

template <class T>
T* find(QGraphicsItem* root, const QString& name)
{
    return testenv::findItem<T>(root, name);
}

// Finds the symbol child named after the button plus ".symbol" and returns its name. A null button
// or a missing symbol gives an empty string, so the comparison fails instead of crashing.
QString symbolOf(ui::Button* button)
{
    auto* symbol = button ? find<ui::Symbol>(button, button->objectName() + ".symbol") : nullptr;
    return symbol ? symbol->name() : QString();
}

} // namespace

TEST(MiniTimerRow, TimerRowsShowTheirTimeAndTheButtonsOfTheirState)
{
    ClockManager clock;
    struct Case {
        TimerModel timer;
        const char* time;
        QColor color;
        const char* first;
        const char* firstSymbol;
    };
    // The second number is the one shown: 605 s reads 10:05 and 3725 s reads 1:02:05, because it
    // passes an hour (1 h, 2 min, 5 s). With the third flag true the row shows pause, and with it
    // false it shows play. The ringing case expects 00:00 in red with the stop-ringing button
    // instead of play/pause.
    const Case cases[] = {
        {TimerModel(900, 605, true), "10:05", Qt::white, "MiniTimerRow.playPause", "pause.fill"},
        {TimerModel(900, 300, false), "05:00", Qt::white, "MiniTimerRow.playPause", "play.fill"},
        {TimerModel(7200, 3725, true), "1:02:05", Qt::white, "MiniTimerRow.playPause", "pause.fill"},
        {TimerModel(900, 42, true, true), "00:00", QColor(255, 69, 58), "MiniTimerRow.stopRinging", "bell.slash.fill"},
    };
    for (const Case& c : cases) {
        // Each row also gets a running stopwatch at 12.5 s, so every expected time also shows
        // which snapshot the row displays.
        MiniTimerRow row(clock, 380, c.timer, StopwatchModel(12.5, true));
        row.layoutNow();
        EXPECT_EQ(row.size(), QSizeF(380, 40));
        auto* time = find<ui::Text>(&row, "MiniTimerRow.time");
        ASSERT_TRUE(time);
        EXPECT_EQ(time->text(), c.time) << "the timer wins over the stopwatch";
        EXPECT_EQ(time->color(), c.color);
        auto* first = find<ui::Button>(&row, c.first);
        ASSERT_TRUE(first) << c.first;
        EXPECT_EQ(symbolOf(first), c.firstSymbol);
        EXPECT_TRUE(find<ui::Button>(&row, "MiniTimerRow.remove"));
        const bool ringing = c.timer.isRinging;
        // Exactly one of the two leading buttons exists: play/pause when the timer is not ringing,
        // stop-ringing when it is.
        EXPECT_EQ(find<ui::Button>(&row, "MiniTimerRow.playPause") != nullptr, !ringing);
        EXPECT_EQ(find<ui::Button>(&row, "MiniTimerRow.stopRinging") != nullptr, ringing);
        // The time keeps 20 points from the leading edge, the last button from the trailing one.
        EXPECT_EQ(time->mapToItem(&row, QPointF(time->padding().left(), 0)).x(), 20);
        auto* remove = find<ui::Button>(&row, "MiniTimerRow.remove");
        // The remove button's trailing edge at 360 is the row width 380 less 20 points.
        EXPECT_EQ(remove->mapToItem(&row, QPointF(remove->size().width(), 0)).x(), 360);
    }
}

TEST(MiniTimerRow, StopwatchRowsAndEmptyRows)
{
    ClockManager clock;
    MiniTimerRow stopwatch(clock, 300, std::nullopt, StopwatchModel(75.456, false));
    // 75.456 s reads 01:15.45, with the fraction cut to hundredths rather than rounded up (.456
    // gives .45).
    EXPECT_EQ(find<ui::Text>(&stopwatch, "MiniTimerRow.time")->text(), "01:15.45");
    EXPECT_EQ(symbolOf(find<ui::Button>(&stopwatch, "MiniTimerRow.playPause")), "play.fill");
    EXPECT_FALSE(find<ui::Button>(&stopwatch, "MiniTimerRow.stopRinging"));

    // A row built without a timer or a stopwatch shows neither a time nor a remove button.
    MiniTimerRow empty(clock, 300);
    EXPECT_FALSE(find<ui::Button>(&empty, "MiniTimerRow.remove"));
    EXPECT_FALSE(find<ui::Text>(&empty, "MiniTimerRow.time"));
}

TEST(MiniTimerRow, ButtonsSendTheirCommandForTheSnapshotsId)
{
    ClockManager clock;
    // The manager's first timer is started, so the click on play/pause below is expected to pause
    // it.
    clock.toggleTimer(clock.timers().first().id);
    const TimerModel running = clock.timers().first();
    ASSERT_TRUE(running.isRunning);
    MiniTimerRow row(clock, 380, running);
    auto* playPause = find<ui::Button>(&row, "MiniTimerRow.playPause");
    playPause->click();
    EXPECT_FALSE(clock.timers().first().isRunning);

    // A fresh snapshot of the same kind keeps the same buttons.
    row.set(380, clock.timers().first(), std::nullopt);
    // The same pointer after set() means the button was kept rather than rebuilt, so the local
    // playPause stays valid.
    EXPECT_EQ(find<ui::Button>(&row, "MiniTimerRow.playPause"), playPause);
    EXPECT_EQ(symbolOf(playPause), "play.fill");

    find<ui::Button>(&row, "MiniTimerRow.remove")->click();
    // Removing the only timer empties the list, and the same row is then given the manager's first
    // stopwatch.
    EXPECT_TRUE(clock.timers().isEmpty());

    const StopwatchModel watch = clock.stopwatches().first();
    row.set(380, std::nullopt, watch);
    find<ui::Button>(&row, "MiniTimerRow.playPause")->click();
    EXPECT_TRUE(clock.stopwatches().first().isRunning);
    find<ui::Button>(&row, "MiniTimerRow.remove")->click();
    EXPECT_TRUE(clock.stopwatches().isEmpty());
}

TEST(MiniTimerRow, StopRingingButtonStopsThatTimer)
{
    ClockManager clock;
    TimerModel ringing = clock.timers().first();
    // The ringing flag is set on a copy and stored back with setTimers, so the row is built from a
    // ringing snapshot of the manager's own timer.
    ringing.isRinging = true;
    clock.setTimers({ringing});
    MiniTimerRow row(clock, 380, clock.timers().first());
    find<ui::Button>(&row, "MiniTimerRow.stopRinging")->click();
    EXPECT_FALSE(clock.timers().first().isRinging);
}
