/*
 * Times the panel's drawing in three cases: the expanded home panel rendered still, one frame of
 * the collapse spring driven on the virtual clock, and the real window on the real clock, measured
 * from start-up to first paint, then for resident memory and for paints while idle. Panel wraps
 * PanelScene so that each render starts from a transparent image. The first two benchmarks use the
 * fake scheduler set up by installFakes. The start-up benchmark installs a QtScheduler and turns
 * the Animator on, then restores the fakes and turns the Animator off, so later benchmarks start
 * from the same state.
 */
#include "FakeScheduler.h"
#include "FakeScreens.h"
#include "PaintCounter.h"
#include "PanelScene.h"
#include "TestPlatform.h"

#include "app/NotchWindow.h"
#include "clock/ClockManager.h"
#include "panel/NotchBody.h"
#include "panel/NotchView.h"
#include "platform/Platform.h"
#include "platform/QtScheduler.h"
#include "ui/Animator.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <QTest>

#include <benchmark/benchmark.h>

namespace {

// What the window draws, rendered into an image of its size.
struct Panel : PanelScene {
    void render(QImage& image)
    {
        // Clearing first means each render starts from the same transparent pixels.
        image.fill(Qt::transparent);
        PanelScene::render(image);
    }
};

void BM_RenderExpandedHomePanel(benchmark::State& state)
{
    testenv::installFakes();
    Panel panel;
    panel.root->isHovering.set(true);
    panel.root->showSearchBar.set(true);
    // Starting the first stopwatch gives the panel running content; runPending then applies the
    // updates it queued.
    panel.root->clockManager().toggleStopwatch(panel.root->clockManager().stopwatches().first().id);
    testenv::scheduler().runPending();
    QImage image(NotchWindow::width, NotchWindow::height, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state)
        panel.render(image);
    state.SetLabel("target < 8 ms");
}
BENCHMARK(BM_RenderExpandedHomePanel)->Unit(benchmark::kMillisecond);

// One frame of the collapse spring: the clock moves the sizes, the tree is laid out and drawn.
void BM_CollapseSpringFrame(benchmark::State& state)
{
    testenv::installFakes();
    // With the Animator on, the collapse runs as a spring instead of jumping; it is turned off
    // again at the end.
    ui::Animator::setEnabled(true);
    Panel panel;
    QImage image(NotchWindow::width, NotchWindow::height, QImage::Format_ARGB32_Premultiplied);
    auto& clock = testenv::scheduler();
    // finishAll jumps the expansion to its end, so each collapse starts from the fully expanded
    // panel.
    const auto restart = [&] {
        panel.root->manualExpanded.set(true);
        clock.runPending();
        ui::Animator::instance().finishAll();
        panel.root->collapse();
        clock.runPending();
    };
    restart();
    for (auto _ : state) {
        // Once the spring has settled, it is restarted with the timer paused, so only spring
        // frames are timed.
        if (ui::Animator::instance().runningCount() == 0) {
            state.PauseTiming();
            restart();
            state.ResumeTiming();
        }
        clock.advance(ui::Animator::frameInterval);
        panel.render(image);
    }
    ui::Animator::setEnabled(false);
}
BENCHMARK(BM_CollapseSpringFrame)->Unit(benchmark::kMillisecond);

// Reads VmRSS in kB from /proc/self/status: for "VmRSS:   123456 kB", mid(6) skips the label and
// the first field is 123456. Returns -1 when the file cannot be opened or the line is missing.
long residentKilobytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

// The real window on the real clock: start-up until the first frame is
// painted, then 10 seconds at rest with every service ticking and polling.
void BM_WindowStartUpAndIdle(benchmark::State& state)
{
    for (auto _ : state) {
        testenv::installFakes();
        // Each iteration starts from the fakes and then replaces only the scheduler with the real
        // one.
        platform::install<platform::Scheduler>(std::make_shared<platform::QtScheduler>());
        ui::Animator::setEnabled(true);
        testenv::screens().set({{QStringLiteral("Built-in Display"), QRectF(0, 0, 1512, 982), true}});

        testenv::PaintCounter counter;
        QElapsedTimer started;
        started.start();
        auto window = std::make_unique<NotchWindow>();
        // The filter on the viewport counts every paint the window makes.
        window->viewport()->installEventFilter(&counter);
        // Waits up to 5000 ms, handling events for at most 5 ms per pass; if nothing is painted,
        // firstFrameMs ends up near 5000.
        while (counter.paints == 0 && started.elapsed() < 5000)
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        const double firstFrameMs = static_cast<double>(started.nsecsElapsed()) / 1e6;
        const long rss = residentKilobytes();

        QTest::qWait(1000); // the start-up animations and first polls settle
        // The count is reset after the settling wait, so only the 10 idle seconds are counted.
        counter.paints = 0;
        QTest::qWait(10000);
        state.counters["first_frame_ms"] = firstFrameMs;
        // kB divided by 1024 gives MB; a failed read (-1) shows up as a negative value.
        state.counters["resident_MB"] = static_cast<double>(rss) / 1024.0;
        state.counters["idle_paints_10s"] = counter.paints;
        // The window is destroyed before the Animator is turned off and the fakes are put back.
        window.reset();
        ui::Animator::setEnabled(false);
        testenv::installFakes();
    }
    state.SetLabel("targets: first frame < 500 ms, resident < 120 MB, idle paints 0");
}
BENCHMARK(BM_WindowStartUpAndIdle)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
