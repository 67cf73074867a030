#pragma once

#include "clock/ClockCardView.h"
#include "clock/TimerModel.h"

class AdjustButton;
class CircularActionButton;
namespace ui {
class HStack;
class Spacer;
class Text;
class VStack;
}

// One countdown timer as a card: its name, then either the time left with
// the duration steps, Reset and Start or Pause, or, while it rings, a
// pulsing "Time's Up!" with Stop and Repeat. Every button sends one engine
// command for the timer's id; the card shows the snapshot it was given last.
class TimerCardView : public ClockCardView {
    Q_OBJECT
public:
    TimerCardView(ClockManager& clockManager, const TimerModel& timer, QGraphicsItem* parent = nullptr);

    // A fresh snapshot of the timer from the engine's list.
    void set(const TimerModel& timer);
    const TimerModel& timer() const { return timer_; }

    // The size of "Time's Up!" at a moment: 1 + 0.05 sin(8t), t in seconds since 1970.
    static qreal pulseScale(const QDateTime& moment);

private:
    void refresh();
    void follow();

    TimerModel timer_;
    ui::VStack* ringingFace_;
    ui::Text* timesUp_;
    ui::VStack* normalFace_;
    ui::Text* time_;
    ui::HStack* adjustRow_;
    ui::View* adjustRoom_;
    CircularActionButton* startPause_;
};
