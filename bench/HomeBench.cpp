#include "FakeScheduler.h"
#include "FakeScreens.h"
#include "FakeScriptHost.h"
#include "PanelScene.h"
#include "SceneSearch.h"
#include "TestPlatform.h"

#include "app/NotchWindow.h"
#include "clock/ClockManager.h"
#include "home/ScrollingText.h"
#include "media/MediaManager.h"
#include "panel/NotchView.h"
#include "platform/MusicScripts.h"
#include "platform/Platform.h"
#include "platform/QtScheduler.h"
#include "ui/Animator.h"
#include "ui/TextField.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPaintEvent>
#include <QPainter>
#include <QEventLoop>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

namespace {

const QString longTitle = QStringLiteral("Midnight Drive Along The Coastal Highway (Extended Version)");

// The home tab as a user sees it with music on: the launcher row full, the
// player's row with artwork, three timers under way.
void fillHome(NotchView& root)
{
    MediaManager& media = root.mediaManager();
    media.setTrackName(longTitle);
    media.setArtistName(QStringLiteral("The Night Owls"));
    QImage art(600, 600, QImage::Format_RGB32);
    art.fill(QColor(40, 90, 160));
    media.setAlbumArt(art);
    media.setIsPlaying(true);
    ClockManager& clock = root.clockManager();
    while (clock.timers().size() < 3)
        clock.addTimer();
    for (int i = 0; i < 3; ++i) {
        const QUuid id = clock.timers()[i].id;
        clock.setTimerDuration(id, 300 + 60 * i);
        clock.toggleTimer(id);
    }
    root.manualExpanded.set(true);
}

void BM_RenderHomeTab(benchmark::State& state)
{
    testenv::installFakes();
    PanelScene panel;
    fillHome(*panel.root);
    testenv::scheduler().runPending();
    QImage image(NotchWindow::width, NotchWindow::height, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(Qt::transparent);
        panel.render(image);
    }
    state.SetLabel("media row, 5 launchers, 3 timers; target < 2 ms");
}
BENCHMARK(BM_RenderHomeTab)->Unit(benchmark::kMillisecond);

// A key typed into the search field until the results are drawn: the root
// view filters, the panel takes its new size, the home tab lays out its rows,
// and the panel's area (what the window repaints) is drawn.
void BM_SearchKeystroke(benchmark::State& state)
{
    testenv::installFakes();
    PanelScene panel;
    NotchView& root = *panel.root;
    root.manualExpanded.set(true);
    root.showSearchBar.set(true);
    auto& clock = testenv::scheduler();
    clock.runPending();
    const QString keys = QStringLiteral("do");
    int typed = 0;
    // The window's backing store: one image, its panel area cleared and drawn again.
    QImage image(NotchWindow::width, NotchWindow::height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    for (auto _ : state) {
        auto* field = testenv::findItem<ui::TextField>(&root, QStringLiteral("NotchSearchLayout.search.field"));
        if (typed == keys.size()) {
            state.PauseTiming();
            root.textInput.set(QString());
            clock.runPending();
            typed = 0;
            state.ResumeTiming();
            continue;
        }
        field->insert(keys.mid(typed++, 1));
        clock.runPending();
        const QRect area = panel.body->hitArea().boundingRect();
        QPainter p(&image);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.fillRect(area, Qt::transparent);
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
        panel.scene.render(&p, area, area);
    }
    state.SetLabel("target < 2 ms");
}
BENCHMARK(BM_SearchKeystroke)->Unit(benchmark::kMillisecond);

// One step of a running marquee as the window repaints it: the title moves a
// pixel and only its own rectangle (with the view's 2-pixel margin) is drawn.
void BM_MarqueeFrame(benchmark::State& state)
{
    testenv::installFakes();
    ui::Animator::setEnabled(true);
    PanelScene panel;
    fillHome(*panel.root);
    auto& clock = testenv::scheduler();
    clock.runPending();
    clock.advance(2.5);
    auto* title = testenv::findItem<ScrollingText>(panel.root, QStringLiteral("NotchSearchLayout.media.title"));
    const QRectF own = title->sceneBoundingRect().adjusted(-2, -2, 2, 2);
    QImage image(own.size().toSize(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        clock.advance(1.0 / 20);
        QPainter p(&image);
        panel.scene.render(&p, QRectF(QPointF(), own.size()), own);
    }
    state.counters["offset"] = title->offset();
    ui::Animator::setEnabled(false);
}
BENCHMARK(BM_MarqueeFrame)->Unit(benchmark::kMicrosecond);

// What the window's viewport paints: how often and how much.
struct PaintMeter : QObject {
    int paints = 0;
    double area = 0;
    QRect bounds;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint) {
            const QRegion region = static_cast<QPaintEvent*>(e)->region();
            ++paints;
            for (const QRect& r : region)
                area += static_cast<double>(r.width()) * r.height();
            bounds = bounds.united(region.boundingRect());
        }
        return false;
    }
};

// Runs the event loop for that long on the platform's clock, without polling.
void runFor(double seconds)
{
    QEventLoop loop;
    platform::get<platform::Scheduler>().after(seconds, [&loop] { loop.quit(); });
    loop.exec();
}

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The real window on the real clock with the home tab open and a title that
// runs as a marquee (argument 1) or fits (argument 0, the same panel at rest):
// what is painted per frame, against the scrolling text's own rectangle, and
// the process's CPU over 10 s.
void BM_MarqueeTenSeconds(benchmark::State& state)
{
    const QString title = state.range(0) ? longTitle : QStringLiteral("Short");
    for (auto _ : state) {
        testenv::installFakes();
        platform::install<platform::Scheduler>(std::make_shared<platform::QtScheduler>());
        ui::Animator::setEnabled(true);
        testenv::screens().set({{QStringLiteral("Built-in Display"), QRectF(0, 0, 1512, 982), true}});
        testenv::scriptHost().answer = [title](const QString& text, const QString&) {
            if (text != platform::scripts::nowPlayingProbe())
                return platform::ScriptResult();
            return FakeScriptHost::probeAnswer(title, QStringLiteral("The Night Owls"), QStringLiteral("playing"), 10,
                300, 7, false, QStringLiteral("Music"));
        };

        auto window = std::make_unique<NotchWindow>();
        window->show();
        window->rootView()->manualExpanded.set(true);
        runFor(3); // the panel opens, the poll finds the track, the marquee starts
        auto* text = testenv::findItem<ScrollingText>(window->rootView(), QStringLiteral("NotchSearchLayout.media.title"));
        const QRect own = text ? window->mapFromScene(text->sceneBoundingRect()).boundingRect() : QRect();

        PaintMeter meter;
        window->viewport()->installEventFilter(&meter);
        const double cpuBefore = cpuSeconds();
        QElapsedTimer wall;
        wall.start();
        runFor(10);
        const double cpu = cpuSeconds() - cpuBefore;
        const double seconds = static_cast<double>(wall.nsecsElapsed()) / 1e9;
        window->viewport()->removeEventFilter(&meter);

        state.counters["marquee_running"] = text && text->isScrolling() ? 1 : 0;
        state.counters["paints_per_s"] = meter.paints / seconds;
        state.counters["area_per_paint_px"] = meter.paints ? meter.area / meter.paints : 0;
        state.counters["own_rect_px"] = static_cast<double>(own.width()) * own.height();
        state.counters["painted_w"] = meter.bounds.width();
        state.counters["painted_h"] = meter.bounds.height();
        state.counters["own_w"] = own.width();
        state.counters["own_h"] = own.height();
        // The view pads every update by 2 pixels for antialiasing; nothing else may show up.
        state.counters["paints_beyond_own_rect_and_margin"] =
            own.adjusted(-2, -2, 2, 2).contains(meter.bounds) || meter.paints == 0 ? 0 : 1;
        state.counters["cpu_percent"] = 100 * cpu / seconds;
        window.reset();
        ui::Animator::setEnabled(false);
        testenv::installFakes();
    }
    state.SetLabel("targets: painted area within the title's rect (plus the view's 2 px margin), CPU < 2 % of one core");
}
BENCHMARK(BM_MarqueeTenSeconds)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
