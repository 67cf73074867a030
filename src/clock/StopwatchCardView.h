#pragma once

#include "clock/ClockCardView.h"
#include "clock/StopwatchModel.h"

#include <array>

class CircularActionButton;
namespace ui {
class Text;
class VStack;
}

// One stopwatch as a card: its name, the elapsed time, Lap or Reset and
// Start or Stop, and its three newest laps, each numbered by its place among
// all laps taken. The card shows the snapshot it was given last.
class StopwatchCardView : public ClockCardView {
    Q_OBJECT
public:
    StopwatchCardView(ClockManager& clockManager, const StopwatchModel& stopwatch, QGraphicsItem* parent = nullptr);

    // A fresh snapshot of the stopwatch from the engine's list.
    void set(const StopwatchModel& stopwatch);
    const StopwatchModel& stopwatch() const { return stopwatch_; }

    static constexpr int shownLaps = 3;

private:
    void refresh();

    StopwatchModel stopwatch_;
    ui::Text* time_;
    CircularActionButton* lapReset_;
    CircularActionButton* startStop_;
    ui::VStack* laps_;
    struct LapRow {
        ui::View* row;
        ui::Text* name;
        ui::Text* time;
    };
    std::array<LapRow, shownLaps> lapRows_;
};
