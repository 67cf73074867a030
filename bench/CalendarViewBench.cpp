/*
 * Benchmarks three calendar-panel actions: opening the tab up to its first frame, a month change
 * repainting only the title and days, and switching to the reminders tab. CalendarPanel installs
 * test fakes, then the Qt scheduler and a WatchedStore over a generated calendar folder, and
 * builds the root view in a scene shown through a QGraphicsView. Before any benchmark runs, it
 * spins the event loop until both permissions are granted, reminders have arrived, and the events
 * for a selected date are published. Every frame is painted through the view's viewport, clipped
 * to the region asked for, into one reused image.
 */
#include "CalendarData.h"
#include "TestPlatform.h"

#include "app/NotchWindow.h"
#include "calendar/CalendarManager.h"
#include "calendar/CalendarView.h"
#include "panel/NotchBody.h"
#include "panel/NotchView.h"
#include "platform/Platform.h"
#include "platform/QtScheduler.h"
#include "platform/VdirEventStore.h"
#include "ui/Animator.h"
#include "ui/Button.h"

#include "SceneSearch.h"

#include <QCoreApplication>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QImage>
#include <QPainter>
#include <QThread>

#include <benchmark/benchmark.h>

#include <atomic>

namespace {

// The real store, counting the queries that reach it on the main thread.
class WatchedStore : public platform::VdirEventStore {
public:
    using VdirEventStore::VdirEventStore;
    // Each event query bumps calls and, when it runs on the application's thread, onMainThread.
    // Reminder fetches bump calls only, so onMainThread counts event queries alone.
    QList<platform::EventRef> eventsMatching(const platform::EventPredicate& predicate) override
    {
        note();
        return VdirEventStore::eventsMatching(predicate);
    }
    void fetchReminders(const platform::ReminderPredicate& predicate, RemindersCompletion completion) override
    {
        ++calls;
        VdirEventStore::fetchReminders(predicate, std::move(completion));
    }
    std::atomic<int> calls{0};
    std::atomic<int> onMainThread{0};

private:
    // Compares against the application object's thread, so a QCoreApplication must exist before
    // any query reaches the store.
    void note()
    {
        ++calls;
        if (QThread::currentThread() == QCoreApplication::instance()->thread())
            ++onMainThread;
    }
};

// Blocks until the predicate holds, waiting up to 50 ms per pass for new events. There is no
// overall timeout, so a condition that never comes true hangs the run.
template <class Done>
void spinUntil(Done done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
}

// The panel on the real clock over 5,000 events and 1,000 to-dos, the
// store's first fetches done and a busy day selected.
struct CalendarPanel {
    std::shared_ptr<WatchedStore> store;
    std::unique_ptr<QGraphicsScene> scene;
    std::unique_ptr<QGraphicsView> window;
    NotchView* root = nullptr;
    QImage image{NotchWindow::width, NotchWindow::height, QImage::Format_ARGB32_Premultiplied};

    CalendarPanel()
    {
        // The fakes go in first, and the real scheduler and store then replace their fakes. The
        // store is kept as a WatchedStore so the benchmarks can read its counters.
        testenv::installFakes();
        ui::Animator::setEnabled(false);
        platform::install<platform::Scheduler>(std::make_shared<platform::QtScheduler>());
        store = std::make_shared<WatchedStore>(writeCalendarFolder());
        platform::install<platform::EventStore>(std::shared_ptr<platform::EventStore>(store));
        // The panel's scene as the window shows it, on the real clock.
        scene = std::make_unique<QGraphicsScene>(0, 0, NotchWindow::width, NotchWindow::height);
        root = new NotchView;
        scene->addItem(root);
        root->setGeometry(0, 0, NotchWindow::width, NotchWindow::height);
        root->installServices();
        new NotchBody(*root);
        // Painted the way the window paints: only what lies in the region asked for.
        window = std::make_unique<QGraphicsView>(scene.get());
        window->setFrameStyle(0);
        window->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        window->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        window->resize(NotchWindow::width, NotchWindow::height);
        CalendarManager& manager = root->calendarManager();
        // Waiting for a non-empty reminders list, and not only for authorization, means the
        // store's first fetches are done before any timing starts.
        spinUntil([&] { return manager.isAuthorized() && manager.isRemindersAuthorized() && !manager.reminders().isEmpty(); });
        bool published = false;
        // Connected before selectDate so the signal cannot be missed. The lambda captures a local
        // by reference, so it is disconnected before the constructor returns.
        const auto connection = QObject::connect(&manager, &CalendarManager::eventsChanged, [&] { published = true; });
        manager.selectDate(QDateTime(QDate(2024, 6, 3), QTime(12, 0)).toUTC());
        spinUntil([&] { return published; });
        QObject::disconnect(connection);
    }
    ~CalendarPanel()
    {
        // The view goes before the scene it shows. Animations and fakes are then restored for the
        // next benchmark.
        window.reset();
        scene.reset();
        ui::Animator::setEnabled(true);
        testenv::installFakes();
    }
    // The root view's change handlers run on the next turn of the event loop.
    void show(bool shown)
    {
        root->showCalendar.set(shown);
        root->manualExpanded.set(shown);
        QCoreApplication::processEvents();
    }
    CalendarView* view() const { return testenv::findItem<CalendarView>(root, QStringLiteral("CalendarView")); }
    void render()
    {
        // Clears the whole image and paints all of it. renderArea itself clears nothing, so pixels
        // outside its region keep what was drawn before.
        image.fill(Qt::transparent);
        renderArea(image.rect());
    }
    // What the window repaints when only the tab changed: the tab's own rectangle.
    void renderTab() { renderArea(view()->sceneBoundingRect()); }
    void renderArea(const QRectF& area)
    {
        // toAlignedRect rounds the area outward to whole pixels, and the region limits painting to
        // it.
        window->viewport()->render(&image, QPoint(), QRegion(area.toAlignedRect()), QWidget::DrawChildren);
    }
};

void BM_OpenCalendarTabToFirstFrame(benchmark::State& state)
{
    CalendarPanel panel;
    // Read after setup, so the counter covers only the loop's opening and closing.
    const int callsBefore = panel.store->calls;
    for (auto _ : state) {
        panel.show(true);
        panel.render();
        // Checking that the tab opened and closing it again are left out of the timing.
        state.PauseTiming();
        if (!panel.view()) {
            state.SkipWithError("the calendar tab did not open");
            break;
        }
        panel.show(false);
        state.ResumeTiming();
    }
    // The label expects zero here: opening should use data already fetched.
    state.counters["store_calls_while_opening"] = panel.store->calls - callsBefore;
    state.counters["queries_on_main_thread"] = panel.store->onMainThread.load();
    state.counters["events_shown"] = static_cast<double>(panel.root->calendarManager().events().size());
    state.SetLabel("target < 16 ms, no store call while opening");
}
BENCHMARK(BM_OpenCalendarTabToFirstFrame)->Unit(benchmark::kMillisecond);

void BM_MonthChangeRedrawn(benchmark::State& state)
{
    CalendarPanel panel;
    panel.show(true);
    panel.render();
    CalendarView* view = panel.view();
    auto* next = testenv::findItem<ui::Button>(view, QStringLiteral("CalendarView.nextMonth"));
    // What a month change repaints: the title and the days.
    const QRectF changed = testenv::findItem<ui::View>(view, QStringLiteral("CalendarView.monthTitle"))->sceneBoundingRect()
        | testenv::findItem<ui::View>(view, QStringLiteral("MonthGrid.days"))->sceneBoundingRect();
    // Every iteration moves one month further on, and only the union of the title's and the days'
    // rectangles is repainted.
    for (auto _ : state) {
        next->click();
        panel.renderArea(changed);
    }
    state.SetLabel("target < 4 ms (the title and the days repainted)");
}
BENCHMARK(BM_MonthChangeRedrawn)->Unit(benchmark::kMillisecond);

// Not a target: switching to 750 open reminders, drawn.
void BM_RemindersTabShown(benchmark::State& state)
{
    CalendarPanel panel;
    panel.show(true);
    panel.render();
    CalendarView* view = panel.view();
    for (auto _ : state) {
        view->setSelectedTab(CalendarView::reminders);
        panel.renderTab();
        state.PauseTiming();
        // Switching back is untimed, so each timed step is an events-to-reminders switch.
        view->setSelectedTab(CalendarView::events);
        state.ResumeTiming();
    }
    state.counters["rows"] = static_cast<double>(panel.root->calendarManager().reminders().size());
}
BENCHMARK(BM_RemindersTabShown)->Unit(benchmark::kMillisecond);

} // namespace
