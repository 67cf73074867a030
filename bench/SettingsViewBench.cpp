/*
 * Times the settings tab in three cases: opening it until its first frame is drawn, switching to
 * the next page, and counting paints in the real window while the tab stays open and nothing
 * changes. openSettings sets the flag, runs the fake scheduler and finds the view by its name. The
 * first two benchmarks run on the fake scheduler. The at-rest benchmark installs a QtScheduler and
 * turns the Animator on, then restores both when it finishes.
 */
#include "FakeScheduler.h"
#include "FakeScreens.h"
#include "PaintCounter.h"
#include "PanelScene.h"
#include "SceneSearch.h"
#include "TestPlatform.h"

#include "app/NotchWindow.h"
#include "panel/NotchView.h"
#include "panel/PanelContent.h"
#include "platform/Platform.h"
#include "platform/QtScheduler.h"
#include "settingspanel/SettingsView.h"
#include "ui/Animator.h"
#include "ui/Button.h"

#include <QApplication>
#include <QImage>
#include <QTest>

#include <benchmark/benchmark.h>

namespace {

SettingsView* openSettings(NotchView& root)
{
    root.showSettings.set(true);
    testenv::scheduler().runPending();
    // Returns whatever findItem finds under root with that name.
    return testenv::findItem<SettingsView>(&root, QStringLiteral("SettingsView"));
}

// From the flag turning on to the settings tab drawn in the panel.
void BM_OpenSettingsTabToFirstFrame(benchmark::State& state)
{
    testenv::installFakes();
    PanelScene panel;
    QImage image(NotchWindow::width, NotchWindow::height, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(Qt::transparent);
        benchmark::DoNotOptimize(openSettings(*panel.root));
        panel.render(image);
        state.PauseTiming();
        // Closing the tab happens while the timer is paused, so each timed iteration opens it from
        // closed.
        panel.root->showSettings.set(false);
        testenv::scheduler().runPending();
        // Runs pending deleteLater calls now, so the closed settings view is freed before the next
        // open.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    state.SetLabel("target < 16 ms");
}
BENCHMARK(BM_OpenSettingsTabToFirstFrame)->Unit(benchmark::kMillisecond);

// A click on the next tab until its page is drawn.
void BM_SwitchSettingsPage(benchmark::State& state)
{
    testenv::installFakes();
    PanelScene panel;
    SettingsView* settings = openSettings(*panel.root);
    QImage image(NotchWindow::width, NotchWindow::height, QImage::Format_ARGB32_Premultiplied);
    // next wraps through the tabs by modulo: with four tabs it would go 1, 2, 3, 0, 1 and so on.
    int next = 1;
    for (auto _ : state) {
        image.fill(Qt::transparent);
        settings->tabButton(SettingsView::tabs().at(next))->click();
        panel.render(image);
        next = (next + 1) % SettingsView::tabs().size();
    }
    state.SetLabel("target < 8 ms");
}
BENCHMARK(BM_SwitchSettingsPage)->Unit(benchmark::kMillisecond);

// The real window on the real clock with the settings tab open and nothing changing.
void BM_SettingsTabAtRest(benchmark::State& state)
{
    for (auto _ : state) {
        testenv::installFakes();
        platform::install<platform::Scheduler>(std::make_shared<platform::QtScheduler>());
        ui::Animator::setEnabled(true);
        testenv::screens().set({{QStringLiteral("Built-in Display"), QRectF(0, 0, 1512, 982), true}});
        auto window = std::make_unique<NotchWindow>();
        testenv::PaintCounter counter;
        window->viewport()->installEventFilter(&counter);
        // Waits 500 ms of start-up before the tab is opened.
        QTest::qWait(500);
        window->rootView()->showSettings.set(true);
        QTest::qWait(1500); // the opening spring settles
        // Records whether the settings view is in the tree, so a zero paint count on a closed tab
        // cannot pass unnoticed.
        const bool open = testenv::findItem<SettingsView>(window->rootView(), QStringLiteral("SettingsView")) != nullptr;
        // The count is reset after the spring settles, so only the 5 seconds at rest are counted.
        counter.paints = 0;
        QTest::qWait(5000);
        state.counters["settings_open"] = open ? 1 : 0;
        state.counters["paints_at_rest_5s"] = counter.paints;
        // The window is destroyed before the Animator is turned off and the fakes are put back.
        window.reset();
        ui::Animator::setEnabled(false);
        testenv::installFakes();
    }
    state.SetLabel("target: 0 paints at rest");
}
BENCHMARK(BM_SettingsTabAtRest)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
