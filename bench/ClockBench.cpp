/*
 * Measures how much the clock face makes the window repaint, once in virtual time on the fake
 * scheduler and once over 10 real seconds with the process's CPU time. It also times a scene
 * render of a 20-card timer list. PaintArea is installed as an event filter on the window's
 * viewport and sums the rectangles of every paint event. openClockFace builds a window with the
 * panel expanded on its clock tab. Each benchmark reinstalls the fakes when it ends.
 */
#include "FakeScheduler.h"
#include "FakeScreens.h"
#include "SceneSearch.h"
#include "TestPlatform.h"

#include "app/NotchWindow.h"
#include "clock/ClockManager.h"
#include "clock/TimerModeView.h"
#include "panel/NotchView.h"
#include "platform/Platform.h"
#include "platform/QtScheduler.h"
#include "ui/Animator.h"
#include "ui/Text.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGraphicsScene>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <time.h>

namespace {

// Sums what the window's viewport repaints.
struct PaintArea : QObject {
    // Total pixels over all paints, so repeats add up: a 200×60 rectangle painted twice adds
    // 24000.
    double area = 0;
    int paints = 0;
    QRect bounds;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint) {
            const QRegion region = static_cast<QPaintEvent*>(e)->region();
            for (const QRect& r : region) {
                area += static_cast<double>(r.width()) * r.height();
                // Setting ZORIM_BENCH_PAINTS logs every painted rectangle.
                if (qEnvironmentVariableIsSet("ZORIM_BENCH_PAINTS"))
                    qInfo("painted %d,%d %dx%d", r.x(), r.y(), r.width(), r.height());
            }
            bounds |= region.boundingRect();
            ++paints;
        }
        // Returning false lets the paint still reach the viewport.
        return false;
    }
    void reset()
    {
        area = 0;
        paints = 0;
        bounds = QRect();
    }
};

// Process CPU time of all threads: 2 s and 500000000 ns give 2.5.
double cpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// Spins the event loop for the given wall time, with each pass capped at 5 ms.
void settle(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
}

std::unique_ptr<NotchWindow> openClockFace()
{
    testenv::screens().set({{QStringLiteral("Built-in Display"), QRectF(0, 0, 1512, 982), true}});
    auto window = std::make_unique<NotchWindow>();
    NotchView* root = window->rootView();
    root->manualExpanded.set(true);
    root->showClock.set(true);
    root->clockManager().setMode(ClockMode::clock);
    return window;
}

// One second of the clock face in virtual time: what the window repaints.
void BM_ClockFaceOneSecondRepaint(benchmark::State& state)
{
    testenv::installFakes();
    ui::Animator::setEnabled(false);
    auto window = openClockFace();
    PaintArea painted;
    window->viewport()->installEventFilter(&painted);
    // The tab opens, the first clock tick brings the sun times, and what
    // they set off settles.
    for (int i = 0; i < 2; ++i) {
        // Virtual time moves one second, then real time is given for the effects to be processed.
        testenv::scheduler().advance(1.0);
        settle(150);
    }
    auto* time = testenv::findItem<ui::Text>(window->rootView(), QStringLiteral("ClockModeView.time"));
    // The digits' box in viewport coordinates. If the text is not found it stays empty and
    // digits_box_px reports 0.
    const QRect digits = time ? window->mapFromScene(time->mapRectToScene(time->boundingRect())).boundingRect() : QRect();
    // Only the timed loop's paints are counted.
    painted.reset();
    int seconds = 0;
    for (auto _ : state) {
        testenv::scheduler().advance(1.0);
        QApplication::processEvents();
        QApplication::processEvents();
        ++seconds;
    }
    // One iteration is one virtual second, so 20 iterations that each repaint a 200×60 box give
    // 12000 px per second.
    state.counters["painted_px_per_s"] = painted.area / seconds;
    state.counters["paints_per_s"] = static_cast<double>(painted.paints) / seconds;
    state.counters["painted_bounds_px"] = static_cast<double>(painted.bounds.width()) * painted.bounds.height();
    state.counters["digits_box_px"] = static_cast<double>(digits.width()) * digits.height();
    state.counters["window_px"] = static_cast<double>(window->viewport()->width()) * window->viewport()->height();
    state.SetLabel("target: painted area within the digits' box");
    window.reset();
    ui::Animator::setEnabled(true);
    testenv::installFakes();
}
BENCHMARK(BM_ClockFaceOneSecondRepaint)->Iterations(20)->Unit(benchmark::kMillisecond);

// The real window on the real clock for 10 seconds, at rest (0) or with the
// clock face open (1): the process's CPU and what it repaints.
void BM_ClockFaceOpenTenSeconds(benchmark::State& state)
{
    // 1 opens the clock face; 0 measures a plain window at rest.
    const bool open = state.range(0) == 1;
    for (auto _ : state) {
        testenv::installFakes();
        platform::install<platform::Scheduler>(std::make_shared<platform::QtScheduler>());
        ui::Animator::setEnabled(true);
        testenv::screens().set({{QStringLiteral("Built-in Display"), QRectF(0, 0, 1512, 982), true}});
        auto window = open ? openClockFace() : std::make_unique<NotchWindow>();
        PaintArea painted;
        window->viewport()->installEventFilter(&painted);
        settle(1500); // the start-up and the tab's opening animation end
        painted.reset();
        const double cpuBefore = cpuSeconds();
        QElapsedTimer wall;
        wall.start();
        // Waits in the event loop alone, so the measuring adds no wake-ups.
        QEventLoop loop;
        // The returned handle is kept in quit while the loop runs.
        auto quit = platform::get<platform::Scheduler>().after(10.0, [&loop] { loop.quit(); });
        loop.exec();
        const double cpu = cpuSeconds() - cpuBefore;
        const double elapsed = static_cast<double>(wall.nsecsElapsed()) / 1e9;
        // 0.05 s of CPU over 10 s gives 0.5 %.
        state.counters["cpu_percent_of_core"] = 100.0 * cpu / elapsed;
        state.counters["painted_px_per_s"] = painted.area / elapsed;
        state.counters["paints_per_s"] = static_cast<double>(painted.paints) / elapsed;
        window.reset();
        testenv::installFakes();
    }
    state.SetLabel(open ? "clock face open; target: cpu < 1 % of one core" : "at rest, for comparison");
}
BENCHMARK(BM_ClockFaceOpenTenSeconds)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

// The timer list with 20 cards drawn into an image of the window's size.
void BM_RenderTimerListTwentyCards(benchmark::State& state)
{
    testenv::installFakes();
    ClockManager clock;
    QList<TimerModel> timers;
    for (int i = 0; i < 20; ++i)
        timers << TimerModel(60 * (i + 1), 60 * (i + 1), i % 3 == 1, i % 5 == 4);
    clock.setTimers(timers);
    QGraphicsScene scene(0, 0, 1000, 800);
    auto* list = new TimerModeView(clock);
    scene.addItem(list);
    list->setGeometry(QRectF(0, 0, 1000, 800));
    QImage image(1000, 800, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(Qt::black);
        // The painter lives only for the iteration, so it has ended before the next fill.
        QPainter p(&image);
        p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
        scene.render(&p);
    }
    state.SetLabel("target < 4 ms");
}
BENCHMARK(BM_RenderTimerListTwentyCards)->Unit(benchmark::kMillisecond);

} // namespace
