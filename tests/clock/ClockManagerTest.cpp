/*
 * Exercises ClockManager on its own against the fake scheduler and fake sounds. Virtual time moves
 * only through advance, so tick counts, alarm repeats and pending-task counts are exact. The tests
 * cover the starting records, sun times, stopwatch and timer ticking, when the action ticker
 * sleeps, how one alarm serves every ringing timer and is silenced, how many timersChanged signals
 * each command emits, and the text forms of times. RunningTimer wraps the common setup of starting
 * the first timer with a given duration.
 */
#include "FakeScheduler.h"
#include "FakeSounds.h"
#include "TestPlatform.h"

#include "clock/ClockManager.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {
FakeScheduler& virtualTime()
{
    return testenv::scheduler();
}

// An engine with its first timer set to a duration and started.
struct RunningTimer {
    ClockManager engine;
    QUuid id;
    // Uses the engine's default first timer; the duration is set before the toggle, so the
    // countdown starts from the given number of seconds.
    explicit RunningTimer(qint64 seconds)
    {
        id = engine.timers().first().id;
        engine.setTimerDuration(id, seconds);
        engine.toggleTimer(id);
    }
    // Reads the engine's list each time it is called, so it reflects the state after the latest
    // advance.
    const TimerModel& timer() const { return engine.timers().first(); }
};
} // namespace

// A fresh engine holds one timer of 900 s, shown as 15:00, one stopwatch at zero and clock mode.
// It has no sun times until its first clock tick, yet isDaytime is already true.
TEST(ClockManager, StartsWithAQuarterHourTimerAStopwatchAndNoSunTimes)
{
    ClockManager engine;
    ASSERT_EQ(engine.timers().size(), 1);
    EXPECT_EQ(ClockManager::formatTimerTime(engine.timers().first().remaining), "15:00");
    ASSERT_EQ(engine.stopwatches().size(), 1);
    EXPECT_EQ(ClockManager::formatTime(engine.stopwatches().first().time), "00:00.00");
    EXPECT_EQ(engine.mode(), ClockMode::clock);
    EXPECT_FALSE(engine.sunrise());
    EXPECT_TRUE(engine.isDaytime());

    virtualTime().advance(1.0);
    EXPECT_TRUE(engine.sunrise() && engine.sunset());
    EXPECT_EQ(engine.currentTime(), virtualTime().now());
}

// updateLocation computes sun times without waiting for a tick. At latitude 90 no sunrise comes
// back, and isDaytime keeps its earlier true value.
TEST(ClockManager, UpdateLocationRecomputesAtOnce)
{
    ClockManager engine;
    engine.updateLocation(0, 0);
    ASSERT_TRUE(engine.sunrise() && engine.sunset());
    EXPECT_TRUE(engine.isDaytime()) << "noon UTC on the equator at Greenwich";
    engine.updateLocation(90, 0);
    EXPECT_FALSE(engine.sunrise());
    EXPECT_TRUE(engine.isDaytime()) << "kept when the sun times are absent";
}

// 0.11 s of ticks must give exactly the double 0.10999999999999999, compared without tolerance. It
// formats as 00:00.10, so hundredths are truncated, not rounded. Another 0.89 s reaches a full
// second.
TEST(ClockManager, StopwatchAddsHundredthsPerTick)
{
    ClockManager engine;
    const QUuid id = engine.stopwatches().first().id;
    engine.toggleStopwatch(id);
    virtualTime().advance(0.11);
    EXPECT_EQ(engine.stopwatches().first().time, 0.10999999999999999);
    EXPECT_EQ(ClockManager::formatTime(engine.stopwatches().first().time), "00:00.10");
    virtualTime().advance(0.89);
    EXPECT_EQ(ClockManager::formatTime(engine.stopwatches().first().time), "00:01.00");

    engine.toggleStopwatch(id);
    // The replacement stopwatch is stopped at 12.5, so both laps record 12.5; its id is read again
    // because the record was replaced.
    engine.setStopwatches({StopwatchModel(12.5)});
    const QUuid other = engine.stopwatches().first().id;
    engine.addLap(other);
    engine.addLap(other);
    EXPECT_EQ(engine.stopwatches().first().laps, QList<double>({12.5, 12.5}));
    engine.resetStopwatch(other);
    EXPECT_EQ(engine.stopwatches().first().time, 0);
    EXPECT_TRUE(engine.stopwatches().first().laps.isEmpty());
}

// An idle engine emits no changed signal in its first 0.99 virtual seconds.
TEST(ClockManager, IdleActionTicksPublishNothing)
{
    ClockManager engine;
    QSignalSpy spy(&engine, &ClockManager::changed);
    virtualTime().advance(0.99);
    EXPECT_EQ(spy.count(), 0);
}

// pendingCount is the number of tasks queued in the fake scheduler: one at rest, two while a
// stopwatch runs, and one again once it stops.
TEST(ClockManager, ActionTickerSleepsWhileNothingRuns)
{
    ClockManager engine;
    EXPECT_EQ(virtualTime().pendingCount(), 1) << "only the clock ticker at rest";
    const QUuid watch = engine.stopwatches().first().id;
    engine.toggleStopwatch(watch);
    EXPECT_EQ(virtualTime().pendingCount(), 2);
    virtualTime().advance(0.5);
    engine.toggleStopwatch(watch);
    EXPECT_EQ(virtualTime().pendingCount(), 1);

    const QUuid id = engine.timers().first().id;
    engine.setTimerDuration(id, 1);
    engine.toggleTimer(id);
    // A 1-second timer left for 3 seconds is ringing and no timer runs, so the action ticker has
    // stopped while the alarm repeat stays queued.
    virtualTime().advance(3);
    ASSERT_TRUE(engine.anyRinging());
    EXPECT_EQ(virtualTime().pendingCount(), 2) << "the clock ticker and the alarm repeat; the ticker sleeps again";
}

TEST(ClockManager, TimingsAreThoseOfATickerThatNeverSleeps)
{
    // Countdown steps fall on whole seconds from the engine's start, however
    // long the ticker slept before, and a 20-second timer rings 20 steps after its first.
    struct Case {
        double idleStopwatchRun; // a stopwatch that ran (and stopped) first, to move the ticker about
        double startAt;
        double firstStepAt;
    };
    // Worked case {0.255, 5.004, 6}: a stopwatch runs from 0.1 to 0.355 s and the timer starts at
    // 5.004 s, yet the first step still lands on 6 s. At 5.999 s the timer still shows 20.
    const Case cases[] = {{0, 0, 1}, {0, 0.37, 1}, {0, 0.995, 1}, {0, 3.0, 4}, {0.255, 5.004, 6}, {1.333, 7.25, 8}};
    for (const Case& c : cases) {
        // Each case reads start after installFakes and before building its engine, so `at`
        // measures from this engine's start.
        testenv::installFakes();
        const QDateTime start = virtualTime().now();
        // Moves virtual time to a moment counted from the engine's start.
        const auto at = [&](double seconds) { virtualTime().advance(seconds - platform::secondsBetween(start, virtualTime().now())); };
        ClockManager engine;
        if (c.idleStopwatchRun > 0) {
            const QUuid watch = engine.stopwatches().first().id;
            at(0.1);
            engine.toggleStopwatch(watch);
            at(0.1 + c.idleStopwatchRun);
            engine.toggleStopwatch(watch);
        }
        at(c.startAt);
        const QUuid id = engine.timers().first().id;
        engine.setTimerDuration(id, 20);
        engine.toggleTimer(id);
        const auto remaining = [&] { return engine.timers().first().remaining; };
        at(c.firstStepAt - 0.001);
        EXPECT_EQ(remaining(), 20) << c.startAt;
        at(c.firstStepAt);
        EXPECT_EQ(remaining(), 19) << c.startAt << ": the first step";
        // The remaining time is 0 from the 19th step until just before the 20th, and ringing
        // begins exactly at the 20th step.
        at(c.firstStepAt + 19.999);
        EXPECT_EQ(remaining(), 0);
        EXPECT_FALSE(engine.anyRinging()) << c.startAt;
        at(c.firstStepAt + 20);
        EXPECT_TRUE(engine.anyRinging()) << c.startAt << ": rings 20 steps after the first";
    }
}

// The stopwatch counts ticks rather than elapsed time. Started at 0.123 s, its first tick is at
// 0.13 s, so by 2.00 s it holds 188 hundredths.
TEST(ClockManager, StopwatchLapsCountTheTicksItRan)
{
    ClockManager engine;
    const QUuid id = engine.stopwatches().first().id;
    virtualTime().advance(0.123);
    engine.toggleStopwatch(id);
    virtualTime().advance(2.0 - 0.123);
    engine.addLap(id);
    EXPECT_NEAR(engine.stopwatches().first().laps.first(), 1.88, 1e-9) << "the ticks at 0.13 s to 2.00 s";
    // Stopping at 3.00 s leaves 2.88 s. Restarting at 5.555 s adds the 45 ticks from 5.56 to 6.00,
    // so the new lap holds the cumulative 3.33 s and sits at the front.
    virtualTime().advance(1.0);
    engine.toggleStopwatch(id);
    virtualTime().advance(2.555);
    engine.toggleStopwatch(id);
    virtualTime().advance(0.445);
    engine.addLap(id);
    EXPECT_NEAR(engine.stopwatches().first().laps.first(), 2.88 + 0.45, 1e-9) << "then 5.56 s to 6.00 s";
    EXPECT_EQ(engine.stopwatches().first().laps.size(), 2);
}

// A 3-second timer shows 2, 1 and 0 on three steps and is still running at 0 with no sound. The
// fourth step stops it, rings and plays the sound once.
TEST(ClockManager, TimerShowsZeroForOneStepThenRingsWithTheAlarm)
{
    RunningTimer t(3);
    QList<qint64> seen;
    for (int step = 0; step < 3; ++step) {
        virtualTime().advance(1.0);
        seen << t.timer().remaining;
    }
    EXPECT_EQ(seen, QList<qint64>({2, 1, 0}));
    EXPECT_TRUE(t.timer().isRunning);
    EXPECT_TRUE(testenv::sounds().played.isEmpty());

    virtualTime().advance(1.0);
    EXPECT_FALSE(t.timer().isRunning);
    EXPECT_TRUE(t.timer().isRinging);
    EXPECT_TRUE(t.engine.anyRinging());
    EXPECT_EQ(testenv::sounds().played, QStringList({"Glass"}));
    // The alarm repeats every 1.5 s: nothing by 1.49 s after the first play, a second play at 1.50
    // s, and two more in the next 3 s, four in all.
    virtualTime().advance(1.49);
    EXPECT_EQ(testenv::sounds().played.size(), 1);
    virtualTime().advance(0.01);
    EXPECT_EQ(testenv::sounds().played.size(), 2);
    virtualTime().advance(3.0);
    EXPECT_EQ(testenv::sounds().played.size(), 4);

    // stopAlarm ends the repeats; the timer stays expired at 0 and stopped.
    t.engine.stopAlarm(t.id);
    EXPECT_FALSE(t.engine.isAlarmSounding());
    virtualTime().advance(3.0);
    EXPECT_EQ(testenv::sounds().played.size(), 4);
    EXPECT_EQ(t.timer().remaining, 0) << "expired, stopped at 0";
    EXPECT_FALSE(t.timer().isRunning);
}

// Toggling a ringing timer sets it running again but keeps the ring. At the next step it stops,
// still ringing, and the sound does not start a second time.
TEST(ClockManager, ToggleOnARingingTimerDoesNotSilenceIt)
{
    RunningTimer t(0);
    virtualTime().advance(1.0);
    ASSERT_TRUE(t.timer().isRinging);
    t.engine.toggleTimer(t.id);
    EXPECT_TRUE(t.timer().isRunning && t.timer().isRinging);
    virtualTime().advance(1.0);
    EXPECT_FALSE(t.timer().isRunning);
    EXPECT_TRUE(t.timer().isRinging);
    EXPECT_TRUE(t.engine.isAlarmSounding());
    EXPECT_EQ(testenv::sounds().played.size(), 1) << "no second start of the sound";
}

// Two zero-length timers ring on the same step, but the sound plays only once.
TEST(ClockManager, OneAlarmServesEveryRingingTimerUntilTheLastIsSilenced)
{
    ClockManager engine;
    engine.addTimer();
    const QUuid a = engine.timers()[0].id;
    const QUuid b = engine.timers()[1].id;
    for (const QUuid& id : {a, b}) {
        engine.setTimerDuration(id, 0);
        engine.toggleTimer(id);
    }
    virtualTime().advance(1.0);
    ASSERT_TRUE(engine.timers()[0].isRinging && engine.timers()[1].isRinging);
    EXPECT_EQ(testenv::sounds().played.size(), 1);

    // Silencing one timer keeps the alarm on for the other. A freshly generated id matches no
    // timer, so removing it changes nothing; silencing the second timer ends the alarm.
    engine.stopAlarm(a);
    EXPECT_TRUE(engine.isAlarmSounding());
    engine.removeTimer(QUuid::createUuid());
    EXPECT_TRUE(engine.isAlarmSounding());
    engine.stopAlarm(b);
    EXPECT_FALSE(engine.isAlarmSounding());
}

// Each of the six commands runs on the only ringing timer of a fresh engine and must end both the
// sound and every ringing state.
TEST(ClockManager, EachCommandSilencesTheLastRingingTimer)
{
    using Command = std::function<void(ClockManager&, const QUuid&)>;
    const std::pair<const char*, Command> commands[] = {
        {"remove", [](ClockManager& e, const QUuid& id) { e.removeTimer(id); }},
        {"reset", [](ClockManager& e, const QUuid& id) { e.resetTimer(id); }},
        {"stopAlarm", [](ClockManager& e, const QUuid& id) { e.stopAlarm(id); }},
        {"repeat", [](ClockManager& e, const QUuid& id) { e.repeatTimer(id); }},
        {"setDuration", [](ClockManager& e, const QUuid& id) { e.setTimerDuration(id, 60); }},
        {"stopRinging", [](ClockManager& e, const QUuid& id) { e.stopRinging(id); }},
    };
    for (const auto& [name, command] : commands) {
        RunningTimer t(0);
        virtualTime().advance(1.0);
        ASSERT_TRUE(t.engine.isAlarmSounding()) << name;
        command(t.engine, t.id);
        EXPECT_FALSE(t.engine.isAlarmSounding()) << name;
        EXPECT_FALSE(t.engine.anyRinging()) << name;
    }
}

TEST(ClockManager, CommandResultsAndOneSignalPerAssignedField)
{
    ClockManager engine;
    const QUuid id = engine.timers().first().id;
    QSignalSpy spy(&engine, &ClockManager::timersChanged);

    // A negative duration is clamped: both duration and remaining become 0, with four
    // timersChanged signals.
    engine.setTimerDuration(id, -5);
    EXPECT_EQ(spy.count(), 4);
    EXPECT_EQ(engine.timers().first().duration, 0);
    EXPECT_EQ(engine.timers().first().remaining, 0);

    // Run for one step and paused, the timer is at 99. Repeat restarts it at the full 100 and sets
    // it running, with three signals.
    engine.setTimerDuration(id, 100);
    engine.toggleTimer(id);
    virtualTime().advance(1.0);
    engine.toggleTimer(id);
    EXPECT_EQ(engine.timers().first().remaining, 99);
    spy.clear();
    engine.repeatTimer(id);
    EXPECT_EQ(spy.count(), 3);
    EXPECT_TRUE(engine.timers().first().isRunning);
    EXPECT_EQ(engine.timers().first().remaining, 100);

    spy.clear();
    engine.resetTimer(QUuid::createUuid());
    engine.toggleTimer(QUuid::createUuid());
    EXPECT_EQ(spy.count(), 0) << "an unknown id changes no record";

    // addTimer's new timer lasts 5 minutes, unlike the 15-minute timer the engine starts with.
    engine.addTimer();
    EXPECT_EQ(ClockManager::formatTimerTime(engine.timers().last().remaining), "05:00");
}

// As these cases show, a ringing timer wins over a running one and a running one over a paused
// one. A ready timer at full time and an expired one at 0 don't count, so with only those
// activeTimer is empty and timerRemaining is 0.
TEST(ClockManager, ActiveTimerPrefersRingingThenRunningThenPaused)
{
    ClockManager engine;
    const auto timers = [](std::initializer_list<TimerModel> list) { return QList<TimerModel>(list); };
    const TimerModel paused(300, 100);
    const TimerModel running(300, 200, true);
    const TimerModel ringing(300, 0, false, true);
    const TimerModel ready(300, 300);
    const TimerModel expired(300, 0);

    engine.setTimers(timers({paused, running}));
    EXPECT_EQ(engine.activeTimer(), running);
    engine.setTimers(timers({running, ringing}));
    EXPECT_EQ(engine.activeTimer(), ringing);
    engine.setTimers(timers({ready, expired}));
    EXPECT_FALSE(engine.activeTimer());
    EXPECT_EQ(engine.timerRemaining(), 0);
    engine.setTimers(timers({expired, paused}));
    EXPECT_EQ(engine.activeTimer(), paused);
}

TEST(ClockManager, AlarmWithoutASoundStillRings)
{
    // With no sound available the timer still rings, and nothing is recorded as played.
    testenv::sounds().available = false;
    RunningTimer t(0);
    virtualTime().advance(1.0);
    EXPECT_TRUE(t.timer().isRinging);
    EXPECT_TRUE(testenv::sounds().played.isEmpty());
}

// The stopwatch form is minutes:seconds.hundredths, with minutes not folded into hours (3725.25 s
// gives 62:05.25) and hundredths truncated (0.999 gives .99). The timer form is mm:ss below an
// hour and h:mm:ss from 3600 s, with an unpadded hour (7325 s gives 2:02:05).
TEST(ClockManager, TextForms)
{
    const std::pair<double, const char*> stopwatch[] = {
        {0, "00:00.00"}, {61.5, "01:01.50"}, {0.999, "00:00.99"}, {3725.25, "62:05.25"}};
    for (const auto& [seconds, text] : stopwatch)
        EXPECT_EQ(ClockManager::formatTime(seconds), text) << seconds;
    const std::pair<qint64, const char*> timer[] = {
        {0, "00:00"}, {59, "00:59"}, {3599, "59:59"}, {3600, "1:00:00"}, {7325, "2:02:05"}};
    for (const auto& [seconds, text] : timer)
        EXPECT_EQ(ClockManager::formatTimerTime(seconds), text) << seconds;
}
