/*
 * Keeps stopwatch cards in step with the engine: the constructor and each stopwatchesChanged call
 * refresh, which passes the current list to syncCards; the add button calls addStopwatch.
 */
#include "clock/StopwatchModeView.h"

#include "clock/ClockManager.h"
#include "clock/StopwatchCardView.h"

StopwatchModeView::StopwatchModeView(ClockManager& clockManager, QGraphicsItem* parent)
    : ClockCardList(QStringLiteral("StopwatchModeView"), QStringLiteral("Add Stopwatch"),
          [&clockManager] { clockManager.addStopwatch(); }, parent),
      clockManager_(clockManager)
{
    connect(&clockManager_, &ClockManager::stopwatchesChanged, this, &StopwatchModeView::refresh);
    refresh();
}

void StopwatchModeView::refresh()
{
    syncCards<StopwatchCardView>(clockManager_, clockManager_.stopwatches());
}
