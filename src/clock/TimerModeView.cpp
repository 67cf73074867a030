/*
 * Keeps timer cards in step with the engine: the constructor and each timersChanged call refresh,
 * which passes the current list to syncCards; the add button calls addTimer.
 */
#include "clock/TimerModeView.h"

#include "clock/ClockManager.h"
#include "clock/TimerCardView.h"

TimerModeView::TimerModeView(ClockManager& clockManager, QGraphicsItem* parent)
    : ClockCardList(QStringLiteral("TimerModeView"), QStringLiteral("Add Timer"), [&clockManager] { clockManager.addTimer(); },
          parent),
      clockManager_(clockManager)
{
    connect(&clockManager_, &ClockManager::timersChanged, this, &TimerModeView::refresh);
    refresh();
}

void TimerModeView::refresh()
{
    syncCards<TimerCardView>(clockManager_, clockManager_.timers());
}
