#pragma once

#include "clock/ClockCardList.h"

class ClockManager;

// The clock panel's stopwatch mode: a card for every stopwatch of the engine,
// in its order, and "Add Stopwatch" under them.
class StopwatchModeView : public ClockCardList {
    Q_OBJECT
public:
    explicit StopwatchModeView(ClockManager& clockManager, QGraphicsItem* parent = nullptr);

private:
    void refresh();

    ClockManager& clockManager_;
};
