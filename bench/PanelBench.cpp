#include "FakeScheduler.h"
#include "TestPlatform.h"

#include "clock/ClockManager.h"
#include "panel/NotchView.h"

#include <QSignalSpy>

#include <benchmark/benchmark.h>

namespace {

// The expanded home tab with the search bar, a typed text and an active timer:
// every derived value has work to do.
void BM_DerivePanelStateAndSize(benchmark::State& state)
{
    testenv::installFakes();
    NotchView view;
    view.installServices();
    view.isHovering.set(true);
    view.showSearchBar.set(true);
    view.textInput.set(QStringLiteral("do"));
    const QUuid id = view.clockManager().timers().first().id;
    view.clockManager().toggleTimer(id);
    for (auto _ : state) {
        NotchView::Derived d = view.derive();
        benchmark::DoNotOptimize(d);
    }
}
BENCHMARK(BM_DerivePanelStateAndSize);

// One 0.01-second action tick, driven through the virtual clock.
void BM_ActionTick(benchmark::State& state)
{
    testenv::installFakes();
    ClockManager engine;
    QList<StopwatchModel> stopwatches;
    for (int i = 0; i < state.range(0); ++i)
        stopwatches << StopwatchModel(0, true);
    engine.setStopwatches(stopwatches);
    // What the action ticks publish; the one-second clock tick publishes the time on its own.
    QSignalSpy stopwatchChanges(&engine, &ClockManager::stopwatchesChanged);
    QSignalSpy timerChanges(&engine, &ClockManager::timersChanged);
    auto& clock = testenv::scheduler();
    for (auto _ : state)
        clock.advance(0.01);
    state.counters["published_per_tick"] = static_cast<double>(stopwatchChanges.count() + timerChanges.count())
        / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ActionTick)->Arg(0)->Arg(10);

} // namespace
