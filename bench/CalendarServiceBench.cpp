#include "CalendarData.h"
#include "CalendarZones.h"
#include "MainThreadStall.h"
#include "TestCalendarService.h"
#include "TestPlatform.h"

#include "calendar/CalendarManager.h"
#include "platform/EdsEventStore.h"
#include "platform/JoinedEventStore.h"
#include "platform/Log.h"
#include "platform/Platform.h"
#include "platform/QtScheduler.h"
#include "platform/VdirEventStore.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>

#include <benchmark/benchmark.h>

#include <glib.h>

namespace {

using platform::EntityType;

// The calendar service on the run's own session bus, started by the first
// benchmark that needs it.
TestCalendarService& service()
{
    static const auto running = std::make_unique<TestCalendarService>();
    return *running;
}

// Skips the benchmark when the service cannot run here.
bool serviceRuns(benchmark::State& state)
{
    if (service().isRunning())
        return true;
    state.SkipWithError(qPrintable(QStringLiteral("no calendar service: ") + service().error()));
    return false;
}

qint64 steadyMs()
{
    return g_get_monotonic_time() / 1000;
}

bool spinUntil(const std::function<bool()>& done, int seconds = 120)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > seconds * 1000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// The folder benchmarks' 5,000 events and 1,000 to-dos, stored in the
// service as a calendar application would import them, once per run.
const QHash<QString, QString>& benchCalendars()
{
    static const QHash<QString, QString> calendars = [] {
        QHash<QString, QList<QByteArray>> items;
        forEachCalendarItem([&](const QString& calendar, const QByteArray&, const QByteArray& item) { items[calendar] << item; });
        QHash<QString, QString> uids;
        for (auto it = items.cbegin(); it != items.cend(); ++it) {
            const bool tasks = it.key().startsWith(QLatin1String("tasks"));
            const QString uid = service().addCalendar(QStringLiteral("Bench ") + it.key(), QStringLiteral("#3584e4"),
                tasks ? EntityType::reminder : EntityType::event);
            if (const QString error = service().addAll(uid, it.value()); !error.isEmpty())
                qFatal("bench: could not fill the calendar service: %s", qPrintable(error));
            uids.insert(it.key(), uid);
        }
        return uids;
    }();
    return calendars;
}

// A store of the service, once the five calendars of the bench have been read.
std::shared_ptr<platform::EdsEventStore> readStore(std::shared_ptr<platform::Scheduler> scheduler)
{
    auto store = std::make_shared<platform::EdsEventStore>(std::move(scheduler));
    const bool read = spinUntil([&] {
        int bench = 0;
        for (const auto& calendar : store->calendars(EntityType::event))
            bench += calendar->title.startsWith(QLatin1String("Bench calendar")) ? 1 : 0;
        return bench == 5;
    });
    if (!read)
        qFatal("bench: the calendar service's calendars did not come");
    return store;
}

platform::EventPredicate dayOf(platform::EventStore& store, const QDate& day)
{
    return platform::EventStore::predicateForEvents(
        day.startOfDay().toUTC(), day.addDays(1).startOfDay().toUTC(), store.calendars(EntityType::event));
}

// From the store's start until the service's five calendars of 5,000 events
// have been read: connecting, the views' first filling, reading each item.
void BM_ServiceConnectAndRead(benchmark::State& state)
{
    if (!serviceRuns(state))
        return;
    benchCalendars();
    auto scheduler = std::make_shared<platform::QtScheduler>();
    platform::install<platform::Scheduler>(scheduler);
    for (auto _ : state)
        readStore(scheduler);
    testenv::installFakes();
}
BENCHMARK(BM_ServiceConnectAndRead)->Unit(benchmark::kMillisecond)->Iterations(3);

// A day's events of the service's 5,000, once connected. Target: 50 ms.
void BM_ServiceDayQuery(benchmark::State& state)
{
    if (!serviceRuns(state))
        return;
    benchCalendars();
    auto scheduler = std::make_shared<platform::QtScheduler>();
    platform::install<platform::Scheduler>(scheduler);
    auto store = readStore(scheduler);
    int day = 0;
    qsizetype found = 0;
    for (auto _ : state)
        found += store->eventsMatching(dayOf(*store, QDate(2024, 1, 1).addDays(day++ % 366))).size();
    state.counters["events_per_day"] = static_cast<double>(found) / static_cast<double>(state.iterations());
    state.SetLabel("target: at most 50 ms");
    store.reset();
    testenv::installFakes();
}
BENCHMARK(BM_ServiceDayQuery)->Unit(benchmark::kMillisecond);

// Another application adds an event to today while the tab is open, until
// the tab's list holds it. The service's own share is the time until another
// application listening to the same calendar hears of the change; the rest
// is the tab's.
void BM_ServiceChangeToRefreshedList(benchmark::State& state)
{
    if (!serviceRuns(state))
        return;
    const QString calendar = benchCalendars().value(QStringLiteral("calendar-0"));
    auto scheduler = std::make_shared<platform::QtScheduler>();
    platform::install<platform::Scheduler>(scheduler);
    platform::install<platform::EventStore>(
        std::make_shared<platform::JoinedEventStore>(std::make_shared<platform::VdirEventStore>(), readStore(scheduler)));
    service().watch(calendar);
    {
        CalendarManager manager;
        spinUntil([&] { return manager.isAuthorized(); });
        int n = 0;
        qint64 shownAt = 0;
        const auto change = [&] {
            const QByteArray title = "Added " + QByteArray::number(n++);
            service().add(calendar, "BEGIN:VEVENT\r\nUID:" + title + "\r\nDTSTAMP:20240101T000000Z\r\nSUMMARY:" + title
                    + "\r\nDTSTART:" + QDate::currentDate().toString(QStringLiteral("yyyyMMdd")).toLatin1()
                    + "T120000Z\r\nDURATION:PT1H\r\nEND:VEVENT\r\n");
            spinUntil([&] {
                for (const auto& event : manager.events()) {
                    if (event->title == QLatin1String(title)) {
                        shownAt = steadyMs();
                        return true;
                    }
                }
                return false;
            });
        };
        // The service holds back the first changes after a view starts for up
        // to two seconds; the tab's steady state is what counts.
        change();
        double serviceMs = 0;
        double tabMs = 0;
        for (auto _ : state) {
            const qint64 before = steadyMs();
            change();
            serviceMs += static_cast<double>(service().lastHeard() - before);
            tabMs += static_cast<double>(shownAt - service().lastHeard());
        }
        const auto iterations = static_cast<double>(state.iterations());
        state.counters["service_ms"] = serviceMs / iterations;
        state.counters["tab_ms"] = tabMs / iterations;
        state.SetLabel("target: within a second");
    }
    platform::install<platform::EventStore>(nullptr);
    testenv::installFakes();
}
BENCHMARK(BM_ServiceChangeToRefreshedList)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

// The tab's store made while the service is not running, until the service
// has started and its events and to-dos are shown: the longest time the
// main thread's loop did not turn. Target: 8 ms.
void BM_MainThreadStallWhileTheServiceStartsAndAnswers(benchmark::State& state)
{
    if (!serviceRuns(state))
        return;
    benchCalendars();
    auto scheduler = std::make_shared<platform::QtScheduler>();
    platform::install<platform::Scheduler>(scheduler);
    // The loop with nothing to do for as long: what the machine's load alone costs.
    const bench::Stall idle = bench::longestStall(*scheduler, 1.5);
    bench::Stall longest;
    double shownMs = 0;
    for (auto _ : state) {
        service().stopService();
        QElapsedTimer clock;
        clock.start();
        platform::install<platform::EventStore>(std::make_shared<platform::JoinedEventStore>(
            std::make_shared<platform::VdirEventStore>(), std::make_shared<platform::EdsEventStore>(scheduler)));
        {
            CalendarManager manager;
            manager.selectDate(QDateTime(QDate(2024, 3, 4), QTime(12, 0), Qt::LocalTime).toUTC());
            longest.add(bench::longestStall(*scheduler, 120, [&] {
                return manager.events().size() > 0 && manager.reminders().size() > 0;
            }));
            shownMs += static_cast<double>(clock.elapsed());
        }
        platform::install<platform::EventStore>(nullptr);
    }
    state.counters["idle_stall_ms"] = idle.wallMs;
    state.counters["stall_wall_ms"] = longest.wallMs;
    state.counters["stall_busy_ms"] = longest.busyMs;
    state.counters["until_shown_ms"] = shownMs / static_cast<double>(state.iterations());
    state.SetLabel("target: stall at most 8 ms");
    testenv::installFakes();
}
BENCHMARK(BM_MainThreadStallWhileTheServiceStartsAndAnswers)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// One calendar of 50,000 events: read, then a day asked for, while the main
// thread's loop is watched; and a day's query over it once read.
void BM_FiftyThousandEventCalendar(benchmark::State& state)
{
    if (!serviceRuns(state))
        return;
    static const QString calendar = [] {
        const QString uid = service().addCalendar(QStringLiteral("Big"), QStringLiteral("#c061cb"));
        QList<QByteArray> items;
        for (int i = 0; i < 50000; ++i) {
            const QDateTime start = QDateTime(QDate(2020, 1, 1), QTime(8, 0), Qt::UTC).addSecs(qint64(i) * 5 * 3600);
            items << "BEGIN:VEVENT\r\nUID:big-" + QByteArray::number(i) + "\r\nDTSTAMP:20240101T000000Z\r\nSUMMARY:Item "
                    + QByteArray::number(i) + "\r\nDTSTART:" + start.toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")).toLatin1()
                    + "\r\nDURATION:PT1H\r\n" + (i % 50 == 0 ? "RRULE:FREQ=WEEKLY\r\n" : "") + "END:VEVENT\r\n";
        }
        if (const QString error = service().addAll(uid, items); !error.isEmpty())
            qFatal("bench: could not fill the big calendar: %s", qPrintable(error));
        return uid;
    }();
    (void)calendar;
    auto scheduler = std::make_shared<platform::QtScheduler>();
    platform::install<platform::Scheduler>(scheduler);
    const bench::Stall idle = bench::longestStall(*scheduler, 1.5);
    bench::Stall longest;
    double readMs = 0;
    double dayMs = 0;
    for (auto _ : state) {
        auto store = std::make_shared<platform::EdsEventStore>(scheduler);
        platform::install<platform::EventStore>(std::make_shared<platform::JoinedEventStore>(
            std::make_shared<platform::VdirEventStore>(), store));
        QElapsedTimer clock;
        clock.start();
        {
            CalendarManager manager;
            manager.selectDate(QDateTime(QDate(2022, 6, 1), QTime(12, 0), Qt::LocalTime).toUTC());
            longest.add(bench::longestStall(*scheduler, 300, [&] {
                for (const auto& c : store->calendars(EntityType::event)) {
                    if (c->title == QLatin1String("Big"))
                        return manager.events().size() > 0;
                }
                return false;
            }));
            readMs += static_cast<double>(clock.elapsed());
            QElapsedTimer day;
            day.start();
            store->eventsMatching(dayOf(*store, QDate(2022, 6, 2)));
            dayMs += static_cast<double>(day.nsecsElapsed()) / 1e6;
        }
        platform::install<platform::EventStore>(nullptr);
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["idle_stall_ms"] = idle.wallMs;
    state.counters["read_and_shown_ms"] = readMs / n;
    state.counters["day_query_ms"] = dayMs / n;
    state.counters["stall_wall_ms"] = longest.wallMs;
    state.counters["stall_busy_ms"] = longest.busyMs;
    testenv::installFakes();
}
BENCHMARK(BM_FiftyThousandEventCalendar)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace

namespace {

// A subscribed calendar of the service receives ten events that each name its
// 800-observance zone; right after, another application adds an event to
// another calendar. How long until the store holds that event, counted from
// when another application listening to that calendar heard of it.
// Target: a slow calendar holds up no other.
void BM_ServiceSlowCalendarBesideAnother(benchmark::State& state)
{
    if (!serviceRuns(state))
        return;
    platform::setLogSink([](const QString&) {});
    static int round = 0;
    const QByteArray tzid = "Custom/Subscribed-" + QByteArray::number(++round);
    const QString subscribed = service().addCalendar(QStringLiteral("Subscribed"), QStringLiteral("#c061cb"));
    const QString other = service().addCalendar(QStringLiteral("Other"), QStringLiteral("#3584e4"));
    if (const QString error = service().addZone(subscribed, zoneWithObservances(tzid, 800)); !error.isEmpty())
        qFatal("bench: could not add the zone: %s", qPrintable(error));
    auto scheduler = std::make_shared<platform::QtScheduler>();
    platform::install<platform::Scheduler>(scheduler);
    auto store = std::make_shared<platform::EdsEventStore>(scheduler);
    spinUntil([&] {
        int both = 0;
        for (const auto& calendar : store->calendars(EntityType::event))
            both += calendar->calendarIdentifier == subscribed || calendar->calendarIdentifier == other ? 1 : 0;
        return both == 2;
    });
    service().watch(other);
    const QDate today = QDate::currentDate();
    const QByteArray day = today.toString(QStringLiteral("yyyyMMdd")).toLatin1();
    double heldMs = 0;
    for (auto _ : state) {
        for (int i = 0; i < 10; ++i) {
            const QByteArray uid = "slow-" + QByteArray::number(round) + "-" + QByteArray::number(i);
            service().add(subscribed, "BEGIN:VEVENT\r\nUID:" + uid + "\r\nDTSTAMP:20240101T000000Z\r\nSUMMARY:Slow\r\nDTSTART;TZID="
                    + tzid + ":" + day + "T090000\r\nDURATION:PT1H\r\n" + (i % 5 == 0 ? "RRULE:FREQ=WEEKLY\r\n" : "")
                    + "END:VEVENT\r\n");
        }
        const QByteArray title = "Quick " + QByteArray::number(round);
        service().add(other, "BEGIN:VEVENT\r\nUID:" + title + "\r\nDTSTAMP:20240101T000000Z\r\nSUMMARY:" + title + "\r\nDTSTART:"
                + day + "T120000Z\r\nDURATION:PT1H\r\nEND:VEVENT\r\n");
        const bool shown = spinUntil([&] {
            for (const auto& event : store->eventsMatching(dayOf(*store, today))) {
                if (event->title == QLatin1String(title))
                    return true;
            }
            return false;
        }, 600);
        if (!shown)
            state.SkipWithError("the other calendar's event never came");
        heldMs += static_cast<double>(steadyMs() - service().lastHeard());
    }
    state.counters["other_calendar_ms"] = heldMs / static_cast<double>(state.iterations());
    state.SetLabel("target: no wait for the slow calendar");
    store.reset();
    testenv::installFakes();
}
BENCHMARK(BM_ServiceSlowCalendarBesideAnother)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace
