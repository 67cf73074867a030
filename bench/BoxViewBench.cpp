/*
 * Measures the box tab's drawing: opening it on 10,000 files, one wheel step through that list,
 * and how long the main thread stalls while 200 photo thumbnails decode. Each benchmark installs
 * the fakes and a DesktopWorkspace, builds the panel and runs the fake scheduler's pending work.
 * It then installs a QtScheduler, so the measured work runs on the real clock and worker threads.
 * installFakes at the end puts the fakes back for the benchmarks that follow. Stall figures come
 * from a StallProbe on that scheduler: it is turned between steps, and its longest gap is folded
 * into one worst Stall.
 */
#include "FakeScheduler.h"
#include "MainThreadStall.h"
#include "PanelScene.h"
#include "TestPlatform.h"

#include "box/BoxItemList.h"
#include "box/BoxManager.h"
#include "box/BoxRows.h"
#include "box/BoxView.h"
#include "box/FileThumbnailView.h"
#include "box/ThumbnailCache.h"
#include "panel/NotchView.h"
#include "platform/DesktopWorkspace.h"
#include "platform/Platform.h"
#include "platform/QtScheduler.h"
#include "settings/SettingsManager.h"
#include "ui/ScrollView.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QImage>
#include <QPainter>
#include <QStandardPaths>

#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

// 10,000 small files of several kinds in one folder, made once.
QList<BoxItem> tenThousandFiles()
{
    // The list is static: the files are written and listed on the first call only, and both list
    // benchmarks reuse them.
    static QList<BoxItem> items;
    if (!items.isEmpty())
        return items;
    const QString folder = QDir::tempPath() + QStringLiteral("/zorim-bench-box-list");
    QDir().mkpath(folder);
    const char* kinds[] = {"txt", "pdf", "png", "mp3", "zip"};
    // Kinds cycle every five, so i = 7 gives "file 7.png"; files already on disk are kept, so the
    // folder is written once.
    for (int i = 0; i < 10000; ++i) {
        const QString path = folder + QStringLiteral("/file %1.%2").arg(i).arg(QLatin1String(kinds[i % 5]));
        if (!QFile::exists(path)) {
            QFile file(path);
            file.open(QIODevice::WriteOnly);
            file.write("x");
        }
        items << BoxItem::file(QUrl::fromLocalFile(path));
    }
    return items;
}

BoxView* boxTab(NotchView& root)
{
    // Scans every item of the root's scene and returns the first BoxView, or null while the tab is
    // not built yet.
    for (QGraphicsItem* item : root.scene()->items()) {
        if (auto* view = dynamic_cast<BoxView*>(item))
            return view;
    }
    return nullptr;
}

// From the box tab being chosen to its first frame drawn, on 10,000 files
// (target: under 30 ms).
void BM_OpenBoxTabOn10000Files(benchmark::State& state)
{
    testenv::installFakes();
    // The desktop's own icons, as the rows show them.
    platform::install<platform::Workspace>(std::make_shared<platform::DesktopWorkspace>());
    const QList<BoxItem> items = tenThousandFiles();
    PanelScene panel;
    panel.root->boxManager().setDroppedFiles(items);
    panel.root->manualExpanded.set(true);
    // The setup's scheduled work finishes on the fake clock before the real scheduler replaces it.
    testenv::scheduler().runPending();
    // From here on the real clock and worker threads, as in the application.
    platform::install<platform::Scheduler>(std::make_shared<platform::QtScheduler>());
    QImage image(1000, 420, QImage::Format_ARGB32_Premultiplied);
    int built = 0;
    for (auto _ : state) {
        // Hiding the tab and clearing the thumbnail cache outside the timing makes each iteration
        // open the tab cold.
        state.PauseTiming();
        panel.root->showBox.set(false);
        QApplication::processEvents();
        ThumbnailCache::shared().clear();
        state.ResumeTiming();
        panel.root->showBox.set(true);
        // The tab may appear only on a later turn of the event loop, so the loop spins until it
        // exists; this wait is timed.
        while (!boxTab(*panel.root))
            QApplication::processEvents();
        image.fill(Qt::transparent);
        panel.render(image);
        state.PauseTiming();
        // Read outside the timing: how many rows the list has built by the end of the first frame.
        built = boxTab(*panel.root)->rows()->builtCount();
        state.ResumeTiming();
    }
    testenv::installFakes();
    state.counters["rows_built"] = built;
    state.SetLabel("target < 30 ms");
}
BENCHMARK(BM_OpenBoxTabOn10000Files)->Unit(benchmark::kMillisecond);

// One wheel line down the same list: new rows built, far ones dropped, and
// the list's area drawn again (target: under 4 ms).
void BM_ScrollStepThrough10000Files(benchmark::State& state)
{
    testenv::installFakes();
    platform::install<platform::Workspace>(std::make_shared<platform::DesktopWorkspace>());
    PanelScene panel;
    panel.root->boxManager().setDroppedFiles(tenThousandFiles());
    panel.root->manualExpanded.set(true);
    panel.root->showBox.set(true);
    testenv::scheduler().runPending();
    platform::install<platform::Scheduler>(std::make_shared<platform::QtScheduler>());
    BoxView* view = boxTab(*panel.root);
    ui::ScrollView* scroll = view->itemList()->scrollView();
    const QRectF area = scroll->sceneBoundingRect();
    // The image has the scroll area's size, so only the list's region is drawn each step.
    QImage image(area.size().toSize(), QImage::Format_ARGB32_Premultiplied);
    // Starting at the top of row 4000 puts the view in the middle of the list.
    scroll->scrollTo(QPointF(0, view->rows()->rowTop(4000)));
    for (auto _ : state) {
        // Once the offset reaches its maximum, the list goes back to the top outside the timing,
        // so later steps still have room to move.
        if (scroll->contentOffset().y() >= scroll->maximumOffset().y()) {
            state.PauseTiming();
            scroll->scrollTo(QPointF());
            state.ResumeTiming();
        }
        scroll->scrollBy(0, -platform::ScrollEvent::pointsPerLine);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        panel.scene.render(&painter, QRectF(QPointF(), area.size()), area);
        painter.end();
        state.PauseTiming();
        // Events queued by the step are processed outside the timing, so each step measures only
        // the scroll and the drawing.
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["rows_built"] = view->rows()->builtCount();
    testenv::installFakes();
    state.SetLabel("target < 4 ms");
}
BENCHMARK(BM_ScrollStepThrough10000Files)->Unit(benchmark::kMillisecond);

// 200 photographs previewed at once on the real clock, in a shown view: the
// longest time the main thread went without turning its event loop while
// they were decoded and drawn (target: under 8 ms).
void BM_MainThreadStallWhile200ThumbnailsLoad(benchmark::State& state)
{
    const QString folder = QDir::tempPath() + QStringLiteral("/zorim-bench-thumbnails");
    QDir().mkpath(folder);
    QStringList paths;
    for (int i = 0; i < 200; ++i) {
        const QString path = folder + QStringLiteral("/photo %1.jpg").arg(i);
        // Photos are made once and reused. Each has the same gradient plus a coloured block
        // shifted 10 points per index (i = 5 puts it at x = 50), so no two files are alike.
        if (!QFile::exists(path)) {
            QImage photo(2400, 1600, QImage::Format_RGB32);
            QPainter painter(&photo);
            painter.fillRect(photo.rect(), QLinearGradient(0, 0, 2400, 1600));
            painter.fillRect(QRect(i * 10, 100, 400, 300), QColor::fromHsv(i % 360, 200, 220));
            painter.end();
            photo.save(path, "JPG", 85);
        }
        paths << path;
    }
    bench::Stall worst;
    double total = 0;
    for (auto _ : state) {
        testenv::installFakes();
        platform::install<platform::Workspace>(std::make_shared<platform::DesktopWorkspace>());
        auto scheduler = std::make_shared<platform::QtScheduler>();
        platform::install<platform::Scheduler>(scheduler);
        // An empty cache makes every photo decode again in each iteration.
        ThumbnailCache::shared().clear();
        QGraphicsScene scene(0, 0, 1000, 400);
        QGraphicsView shown(&scene);
        shown.resize(1000, 400);
        shown.show();
        QApplication::processEvents();

        int loaded = 0;
        // The lambda captures a local counter; the disconnect after the loop removes it before
        // that counter goes out of scope.
        QObject::connect(&ThumbnailCache::shared(), &ThumbnailCache::loaded, &shown, [&loaded] { ++loaded; });
        QElapsedTimer clock;
        clock.start();
        {
            bench::StallProbe probe(*scheduler);
            for (int i = 0; i < paths.size(); ++i) {
                auto* view = new FileThumbnailView(QUrl::fromLocalFile(paths[i]));
                view->setFrame(20, 20);
                scene.addItem(view);
                // Forty views per row on a 24-point pitch: i = 41 lands at (24, 24), and 200 views
                // make five rows reaching 956 x 116.
                view->setGeometry(QRectF((i % 40) * 24, (i / 40) * 24, 20, 20));
                // Turning after each view counts the creation of the 200 views in the stall
                // figures too.
                probe.turn();
            }
            // Waits for all 200 loaded signals, giving up after 20 seconds; WaitForMoreEvents
            // blocks between events instead of spinning.
            while (loaded < paths.size() && clock.elapsed() < 20000)
                QApplication::processEvents(QEventLoop::WaitForMoreEvents);
            worst.add(probe.longest());
        }
        total = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        QObject::disconnect(&ThumbnailCache::shared(), &ThumbnailCache::loaded, &shown, nullptr);
        testenv::installFakes();
    }
    state.counters["longest_stall_ms"] = worst.wallMs;
    state.counters["longest_busy_ms"] = worst.busyMs;
    state.counters["all_loaded_ms"] = total;
    state.SetLabel("target: longest stall < 8 ms");
}
BENCHMARK(BM_MainThreadStallWhile200ThumbnailsLoad)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
