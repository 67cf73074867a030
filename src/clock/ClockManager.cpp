/*
 * Holds the clock engine's state and drives it with three scheduler timers. A one-second clock
 * timer republishes the time and sun times. A 10 ms action ticker advances running stopwatches
 * and, on every hundredth tick, counts running timers down by a second. A 1.5 s sound timer
 * repeats the alarm while a timer rings. Every change goes through announce; commands find a
 * record by id and change it one field at a time, publishing each step, and the ones that can end
 * a ring finish with stopRingingIfNoAlerts.
 */
#include "clock/ClockManager.h"

#include "clock/Solar.h"
#include "platform/Platform.h"
#include "platform/Sounds.h"

#include <cmath>

namespace {
platform::Scheduler& scheduler()
{
    return platform::get<platform::Scheduler>();
}

// A linear scan that gives the first record with the id, so a repeated id resolves to the
// earliest, or -1 when no record has it.
template <class List>
qsizetype indexOf(const List& list, const QUuid& id)
{
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (list[i].id == id)
            return i;
    }
    return -1;
}
} // namespace

// Reading the time here gives the face a value before the first one-second tick. The engine then
// starts with one timer built from 900 and 900, whose count falls by one per second, and one
// stopwatch.
ClockManager::ClockManager() : currentTime_(scheduler().now())
{
    timers_.append(TimerModel(900, 900));
    stopwatches_.append(StopwatchModel());
    startClockTimer();
    startActionTicker();
}

ClockManager::~ClockManager()
{
    // Each callback captures this, so every handle still held is cancelled before the engine goes
    // away.
    for (auto* handle : {&clockTimer_, &actionTimer_, &soundTimer_}) {
        if (*handle)
            (*handle)->cancel();
    }
}

void ClockManager::announce(void (ClockManager::*signal)())
{
    // The ticker is woken or put to sleep before any listener runs, and changed follows every
    // specific signal.
    if (signal == &ClockManager::timersChanged || signal == &ClockManager::stopwatchesChanged)
        syncActionTicker();
    Q_EMIT(this->*signal)();
    Q_EMIT changed();
}

void ClockManager::setMode(ClockMode value)
{
    mode_ = value;
    announce(&ClockManager::modeChanged);
}

void ClockManager::setCurrentTime(const QDateTime& value)
{
    currentTime_ = value;
    announce(&ClockManager::currentTimeChanged);
}

void ClockManager::setTimers(const QList<TimerModel>& value)
{
    timers_ = value;
    announce(&ClockManager::timersChanged);
}

void ClockManager::setStopwatches(const QList<StopwatchModel>& value)
{
    stopwatches_ = value;
    announce(&ClockManager::stopwatchesChanged);
}

void ClockManager::setSunrise(const std::optional<QDateTime>& value)
{
    sunrise_ = value;
    announce(&ClockManager::sunriseChanged);
}

void ClockManager::setSunset(const std::optional<QDateTime>& value)
{
    sunset_ = value;
    announce(&ClockManager::sunsetChanged);
}

void ClockManager::setIsDaytime(bool value)
{
    isDaytime_ = value;
    announce(&ClockManager::isDaytimeChanged);
}

// ---- tickers

void ClockManager::startClockTimer()
{
    // One reading of now feeds both the shown time and the sun calculation, so isDaytime agrees
    // with the face.
    clockTimer_ = scheduler().every(1.0, [this] {
        const QDateTime now = scheduler().now();
        setCurrentTime(now);
        calculateSolar(now);
    });
}

void ClockManager::startActionTicker()
{
    tickOrigin_ = scheduler().now().toMSecsSinceEpoch();
    ticksCounted_ = 0;
    syncActionTicker();
}

void ClockManager::syncActionTicker()
{
    // A tick while nothing runs only counts, so the ticker sleeps then and, on
    // waking, counts the ticks it slept through and resumes on the same grid:
    // every timing is what an always-running ticker would give.
    constexpr qint64 tickMs = 10;
    const bool needed = anyRunning();
    // The call does nothing when the ticker's state already matches the need, which keeps the many
    // announces during a running tick cheap.
    if (needed == actionTimer_.has_value())
        return;
    if (!needed) {
        actionTimer_->cancel();
        actionTimer_.reset();
        return;
    }
    const qint64 now = scheduler().now().toMSecsSinceEpoch();
    if (now < tickOrigin_ + ticksCounted_ * tickMs) {
        // The wall clock went back: the grid moves with it.
        tickOrigin_ = now - ticksCounted_ * tickMs;
    } else {
        // This counts the grid points passed while asleep and carries them into tickCount_ modulo
        // 100. With origin 1000, ticksCounted_ 5 and now 1087, passed is 8, so three slept ticks
        // are added and ticksCounted_ becomes 8.
        const qint64 passed = (now - tickOrigin_) / tickMs;
        tickCount_ = (tickCount_ + (passed - ticksCounted_)) % 100;
        ticksCounted_ = passed;
    }
    // In the same example the next grid point is 1000 + 9 × 10 = 1090, which gives a delay of 3
    // ms, or 0.003 s.
    const double delay = static_cast<double>(tickOrigin_ + (ticksCounted_ + 1) * tickMs - now) / 1000.0;
    actionTimer_ = scheduler().after(delay, [this] {
        // The one-shot handle is replaced by the repeating one, so a later cancel stops whichever
        // is live. The tick() that follows handles the grid point the wake landed on.
        actionTimer_ = scheduler().every(0.01, [this] { tick(); });
        tick();
    });
}

void ClockManager::calculateSolar(const QDateTime& moment)
{
    const Solar::Times times = Solar::calculate(lat_, long_, moment);
    setSunrise(times.sunrise);
    setSunset(times.sunset);
    // When either sun time is missing, isDaytime keeps its last value; daytime runs from sunrise
    // inclusive to sunset exclusive.
    if (times.sunrise && times.sunset)
        setIsDaytime(moment >= *times.sunrise && moment < *times.sunset);
}

void ClockManager::updateLocation(double lat, double long_)
{
    lat_ = lat;
    this->long_ = long_;
    calculateSolar(scheduler().now());
}

void ClockManager::tick()
{
    // Run ticks are counted along with slept ones, so syncActionTicker's catch-up stays on the
    // same grid.
    ++ticksCounted_;
    // Elapsed time is a sum of steps, never read from a clock: a late ticker makes stopwatches lag.
    for (qsizetype i = 0; i < stopwatches_.size(); ++i) {
        if (stopwatches_[i].isRunning) {
            stopwatches_[i].time += 0.01;
            announce(&ClockManager::stopwatchesChanged);
        }
    }
    // tickCount_ stays within 0 to 99, so timers count down once per hundred ticks, which is once
    // a second.
    if (++tickCount_ >= 100) {
        tickCount_ = 0;
        updateTimersSecond();
    }
}

void ClockManager::updateTimersSecond()
{
    bool startedRinging = false;
    for (qsizetype i = 0; i < timers_.size(); ++i) {
        if (!timers_[i].isRunning)
            continue;
        // A timer at 0 rings on the following second: one started at 3 shows 2, 1 and 0, then
        // rings on the fourth count.
        if (timers_[i].remaining <= 0) {
            // Stopping and ringing are published separately; the first publication also lets the
            // ticker sleep when nothing else runs.
            timers_[i].isRunning = false;
            announce(&ClockManager::timersChanged);
            timers_[i].isRinging = true;
            announce(&ClockManager::timersChanged);
            startedRinging = true;
        } else {
            timers_[i].remaining -= 1;
            announce(&ClockManager::timersChanged);
        }
    }
    if (startedRinging)
        startRinging();
}

// ---- alarm

void ClockManager::startRinging()
{
    // A sound that is already repeating is left alone, so another timer running out does not
    // restart its rhythm.
    if (soundTimer_)
        return;
    playSound();
    soundTimer_ = scheduler().every(1.5, [this] { playSound(); });
}

void ClockManager::stopRingingIfNoAlerts()
{
    if (anyRinging())
        return;
    if (soundTimer_) {
        soundTimer_->cancel();
        soundTimer_.reset();
    }
}

void ClockManager::playSound()
{
    platform::get<platform::Sounds>().play(QStringLiteral("Glass"));
}

// ---- timer commands

template <class List, class F>
bool ClockManager::assignIn(List& list, void (ClockManager::*signal)(), const QUuid& id, F&& assign)
{
    const qsizetype i = indexOf(list, id);
    // An unknown id changes and publishes nothing, and callers use the false to skip their
    // remaining steps.
    if (i < 0)
        return false;
    assign(list[i]);
    announce(signal);
    return true;
}

template <class F>
bool ClockManager::assignTimer(const QUuid& id, F&& assign)
{
    return assignIn(timers_, &ClockManager::timersChanged, id, std::forward<F>(assign));
}

template <class F>
bool ClockManager::assignStopwatch(const QUuid& id, F&& assign)
{
    return assignIn(stopwatches_, &ClockManager::stopwatchesChanged, id, std::forward<F>(assign));
}

void ClockManager::addTimer()
{
    timers_.append(TimerModel(300, 300));
    announce(&ClockManager::timersChanged);
}

void ClockManager::removeTimer(const QUuid& id)
{
    // removeIf returns how many records went, so nothing is published when the id was unknown.
    if (timers_.removeIf([&id](const TimerModel& t) { return t.id == id; }) > 0)
        announce(&ClockManager::timersChanged);
    stopRingingIfNoAlerts();
}

void ClockManager::toggleTimer(const QUuid& id)
{
    assignTimer(id, [](TimerModel& t) { t.isRunning = !t.isRunning; });
}

void ClockManager::resetTimer(const QUuid& id)
{
    // Each field is its own assignment and publication, so listeners see the in-between steps,
    // such as a timer that is stopped but still ringing.
    if (assignTimer(id, [](TimerModel& t) { t.isRunning = false; })) {
        assignTimer(id, [](TimerModel& t) { t.isRinging = false; });
        assignTimer(id, [](TimerModel& t) { t.remaining = t.duration; });
    }
    stopRingingIfNoAlerts();
}

void ClockManager::stopAlarm(const QUuid& id)
{
    // Only the ringing flag is cleared; remaining and isRunning stay as they are, unlike in
    // stopRinging.
    assignTimer(id, [](TimerModel& t) { t.isRinging = false; });
    stopRingingIfNoAlerts();
}

void ClockManager::repeatTimer(const QUuid& id)
{
    if (assignTimer(id, [](TimerModel& t) { t.isRinging = false; })) {
        assignTimer(id, [](TimerModel& t) { t.remaining = t.duration; });
        // The timer is refilled before it runs again, so a leftover 0 cannot make it ring on the
        // next count.
        assignTimer(id, [](TimerModel& t) { t.isRunning = true; });
    }
    stopRingingIfNoAlerts();
}

void ClockManager::setTimerDuration(const QUuid& id, qint64 duration)
{
    // A negative duration becomes 0, so such a timer, once started, rings on the next whole-second
    // count.
    if (assignTimer(id, [duration](TimerModel& t) { t.duration = std::max<qint64>(0, duration); })) {
        assignTimer(id, [](TimerModel& t) { t.remaining = t.duration; });
        assignTimer(id, [](TimerModel& t) { t.isRunning = false; });
        assignTimer(id, [](TimerModel& t) { t.isRinging = false; });
    }
    stopRingingIfNoAlerts();
}

void ClockManager::stopRinging(const QUuid& id)
{
    if (assignTimer(id, [](TimerModel& t) { t.isRinging = false; })) {
        assignTimer(id, [](TimerModel& t) { t.isRunning = false; });
        assignTimer(id, [](TimerModel& t) { t.remaining = t.duration; });
    }
    stopRingingIfNoAlerts();
}

// ---- stopwatch commands

void ClockManager::addStopwatch()
{
    stopwatches_.append(StopwatchModel());
    announce(&ClockManager::stopwatchesChanged);
}

void ClockManager::removeStopwatch(const QUuid& id)
{
    if (stopwatches_.removeIf([&id](const StopwatchModel& s) { return s.id == id; }) > 0)
        announce(&ClockManager::stopwatchesChanged);
}

void ClockManager::toggleStopwatch(const QUuid& id)
{
    assignStopwatch(id, [](StopwatchModel& s) { s.isRunning = !s.isRunning; });
}

void ClockManager::resetStopwatch(const QUuid& id)
{
    if (assignStopwatch(id, [](StopwatchModel& s) { s.isRunning = false; })) {
        assignStopwatch(id, [](StopwatchModel& s) { s.time = 0; });
        assignStopwatch(id, [](StopwatchModel& s) { s.laps.clear(); });
    }
}

void ClockManager::addLap(const QUuid& id)
{
    // A lap holds the total time at that moment rather than the split, and the newest lap goes
    // first.
    assignStopwatch(id, [](StopwatchModel& s) { s.laps.prepend(s.time); });
}

// ---- derived values

bool ClockManager::anyRunning() const
{
    return std::any_of(timers_.begin(), timers_.end(), [](const TimerModel& t) { return t.isRunning; })
        || std::any_of(stopwatches_.begin(), stopwatches_.end(), [](const StopwatchModel& s) { return s.isRunning; });
}

bool ClockManager::anyRinging() const
{
    return std::any_of(timers_.begin(), timers_.end(), [](const TimerModel& t) { return t.isRinging; });
}

// The three tests run in priority order, each over the whole list, so a ringing timer late in the
// list wins over an earlier running one. The unary plus turns each lambda into a function pointer
// so that all three share one type.
std::optional<TimerModel> ClockManager::activeTimer() const
{
    for (const auto& test : {+[](const TimerModel& t) { return t.isRinging; }, +[](const TimerModel& t) { return t.isRunning; },
             +[](const TimerModel& t) { return t.remaining > 0 && t.remaining < t.duration; }}) {
        for (const TimerModel& t : timers_) {
            if (test(t))
                return t;
        }
    }
    return std::nullopt;
}

std::optional<StopwatchModel> ClockManager::activeStopwatch() const
{
    for (const StopwatchModel& s : stopwatches_) {
        if (s.isRunning)
            return s;
    }
    return std::nullopt;
}

qint64 ClockManager::timerRemaining() const
{
    const auto timer = activeTimer();
    return timer ? timer->remaining : 0;
}

double ClockManager::stopwatchTime() const
{
    const auto stopwatch = activeStopwatch();
    return stopwatch ? stopwatch->time : 0;
}

// ---- text forms

QString ClockManager::formatTime(double seconds)
{
    // Stopwatch times are finite and far below this; anything else would overflow the cut.
    if (!std::isfinite(seconds) || std::abs(seconds) > 1e15)
        seconds = 0;
    // For 75.129 the whole part is 75 and the fraction gives 12 hundredths, so the text is
    // "01:15.12".
    const auto whole = static_cast<qint64>(std::trunc(seconds));
    const auto hundredths = static_cast<int>(std::trunc(std::fmod(seconds, 1.0) * 100));
    return QString::asprintf("%02lld:%02lld.%02d", whole / 60, whole % 60, hundredths);
}

QString ClockManager::formatTimerTime(qint64 seconds)
{
    // 3725 seconds give "1:02:05", while 125 seconds, being under an hour, give "02:05".
    const qint64 hours = seconds / 3600;
    const qint64 minutes = (seconds % 3600) / 60;
    const qint64 rest = seconds % 60;
    if (hours > 0)
        return QString::asprintf("%lld:%02lld:%02lld", hours, minutes, rest);
    return QString::asprintf("%02lld:%02lld", minutes, rest);
}
