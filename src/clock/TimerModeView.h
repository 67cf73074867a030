#pragma once

#include "clock/ClockCardList.h"

class ClockManager;

// The clock panel's timer mode: a card for every timer of the engine, in its
// order, and "Add Timer" under them.
class TimerModeView : public ClockCardList {
    Q_OBJECT
public:
    explicit TimerModeView(ClockManager& clockManager, QGraphicsItem* parent = nullptr);

private:
    void refresh();

    ClockManager& clockManager_;
};
