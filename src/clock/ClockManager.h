#pragma once

#include "clock/ClockMode.h"
#include "clock/StopwatchModel.h"
#include "clock/TimerModel.h"
#include "platform/Scheduler.h"

#include <QDateTime>
#include <QList>
#include <QObject>

#include <optional>

// The clock engine: the present time, the countdown timers, the stopwatches,
// the sun times of one place and the alarm of timers that ran out. Nothing
// it holds is stored.
class ClockManager : public QObject {
    Q_OBJECT
public:
    ClockManager();
    ~ClockManager() override;

    ClockMode mode() const { return mode_; }
    void setMode(ClockMode value);
    QDateTime currentTime() const { return currentTime_; }
    void setCurrentTime(const QDateTime& value);
    const QList<TimerModel>& timers() const { return timers_; }
    void setTimers(const QList<TimerModel>& value);
    const QList<StopwatchModel>& stopwatches() const { return stopwatches_; }
    void setStopwatches(const QList<StopwatchModel>& value);
    std::optional<QDateTime> sunrise() const { return sunrise_; }
    void setSunrise(const std::optional<QDateTime>& value);
    std::optional<QDateTime> sunset() const { return sunset_; }
    void setSunset(const std::optional<QDateTime>& value);
    bool isDaytime() const { return isDaytime_; }
    void setIsDaytime(bool value);

    // Stores the place and recomputes its sun times for the present moment.
    void updateLocation(double lat, double long_);

    void addTimer();
    void removeTimer(const QUuid& id);
    void toggleTimer(const QUuid& id);
    void resetTimer(const QUuid& id);
    void stopAlarm(const QUuid& id);
    void repeatTimer(const QUuid& id);
    void setTimerDuration(const QUuid& id, qint64 duration);
    void stopRinging(const QUuid& id);

    void addStopwatch();
    void removeStopwatch(const QUuid& id);
    void toggleStopwatch(const QUuid& id);
    void resetStopwatch(const QUuid& id);
    void addLap(const QUuid& id);

    bool anyRunning() const;
    bool anyRinging() const;
    // The first ringing timer, else the first running one, else the first paused part-way.
    std::optional<TimerModel> activeTimer() const;
    std::optional<StopwatchModel> activeStopwatch() const;
    bool timerRunning() const { return activeTimer().has_value(); }
    bool stopwatchRunning() const { return activeStopwatch().has_value(); }
    qint64 timerRemaining() const;
    double stopwatchTime() const;

    // "%02d:%02d.%02d": minutes (not wrapped), seconds, hundredths, cut off, never rounded.
    static QString formatTime(double seconds);
    // "%d:%02d:%02d" from one hour up, else "%02d:%02d".
    static QString formatTimerTime(qint64 seconds);

    // The alarm plays while this is true.
    bool isAlarmSounding() const { return soundTimer_.has_value(); }

Q_SIGNALS:
    void changed();
    void modeChanged();
    void currentTimeChanged();
    void timersChanged();
    void stopwatchesChanged();
    void sunriseChanged();
    void sunsetChanged();
    void isDaytimeChanged();

private:
    void announce(void (ClockManager::*signal)());
    void startClockTimer();
    void calculateSolar(const QDateTime& moment);
    void startActionTicker();
    // Wakes the action ticker when something runs and lets it sleep when nothing does.
    void syncActionTicker();
    void tick();
    void updateTimersSecond();
    void startRinging();
    void stopRingingIfNoAlerts();
    void playSound();
    // Applies one field assignment to the first record with the id and publishes the list.
    template <class List, class F>
    bool assignIn(List& list, void (ClockManager::*signal)(), const QUuid& id, F&& assign);
    template <class F>
    bool assignTimer(const QUuid& id, F&& assign);
    template <class F>
    bool assignStopwatch(const QUuid& id, F&& assign);

    ClockMode mode_ = ClockMode::clock;
    QDateTime currentTime_;
    QList<TimerModel> timers_;
    QList<StopwatchModel> stopwatches_;
    std::optional<QDateTime> sunrise_;
    std::optional<QDateTime> sunset_;
    bool isDaytime_ = true;

    std::optional<platform::TimerHandle> clockTimer_;
    std::optional<platform::TimerHandle> actionTimer_;
    std::optional<platform::TimerHandle> soundTimer_;
    double lat_ = 37.323;
    double long_ = -122.0322;
    // One engine per process, so this counter is the process's.
    qint64 tickCount_ = 0;
    // Action ticks fall every 10 ms from the origin (ms since 1970), asleep or
    // not; the ticks counted so far, run or slept through.
    qint64 tickOrigin_ = 0;
    qint64 ticksCounted_ = 0;
};
