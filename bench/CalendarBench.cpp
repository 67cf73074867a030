#include "CalendarData.h"
#include "CalendarZones.h"
#include "TestPlatform.h"

#include "calendar/CalendarManager.h"
#include "platform/Log.h"
#include "platform/Platform.h"
#include "platform/QtScheduler.h"
#include "platform/VdirEventStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThreadPool>

#include <benchmark/benchmark.h>

#include <cstring>
#include <future>
#include <vector>

namespace {

template <class F>
auto onWorker(F work)
{
    std::packaged_task<decltype(work())()> task(std::move(work));
    auto result = task.get_future();
    QThreadPool::globalInstance()->start([&task] { task(); });
    return result.get();
}

platform::EventPredicate dayPredicate(platform::EventStore& store, const QDate& day)
{
    return platform::EventStore::predicateForEvents(
        day.startOfDay().toUTC(), day.addDays(1).startOfDay().toUTC(), store.calendars(platform::EntityType::event));
}

// The first query of a run reads and parses every file.
void BM_DayQueryFirstOfRun(benchmark::State& state)
{
    const QString root = writeCalendarFolder();
    qsizetype found = 0;
    for (auto _ : state) {
        auto store = std::make_shared<platform::VdirEventStore>(root);
        found = onWorker([&] { return store->eventsMatching(dayPredicate(*store, QDate(2024, 6, 3))).size(); });
    }
    state.counters["events_found"] = static_cast<double>(found);
}
BENCHMARK(BM_DayQueryFirstOfRun)->Unit(benchmark::kMillisecond)->Iterations(3);

// Every later day query: the folders are checked for changes, the day expanded.
void BM_DayQuery(benchmark::State& state)
{
    auto store = std::make_shared<platform::VdirEventStore>(writeCalendarFolder());
    onWorker([&] { return store->eventsMatching(dayPredicate(*store, QDate(2024, 1, 1))).size(); });
    int day = 0;
    qsizetype found = 0;
    for (auto _ : state) {
        const QDate date = QDate(2024, 1, 1).addDays(day++ % 366);
        found += onWorker([&] { return store->eventsMatching(dayPredicate(*store, date)).size(); });
    }
    state.counters["events_per_day"] = static_cast<double>(found) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_DayQuery)->Unit(benchmark::kMillisecond);

void BM_RemindersFetch(benchmark::State& state)
{
    platform::install<platform::Scheduler>(std::make_shared<platform::QtScheduler>());
    auto store = std::make_shared<platform::VdirEventStore>(writeCalendarFolder());
    auto fetch = [&] {
        std::promise<qsizetype> done;
        store->fetchReminders(platform::EventStore::predicateForReminders(std::nullopt),
            [&](std::optional<QList<platform::ReminderRef>> found, bool) { done.set_value(found ? found->size() : -1); });
        return done.get_future().get();
    };
    fetch();
    qsizetype found = 0;
    for (auto _ : state)
        found = fetch();
    state.counters["reminders"] = static_cast<double>(found);
    testenv::installFakes();
}
BENCHMARK(BM_RemindersFetch)->Unit(benchmark::kMillisecond);

void spinUntil(const bool& done)
{
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// The whole path the panel sees: a click on a day until the store publishes
// its events, and a reminders fetch until the open ones are published.
void BM_SelectDateUntilPublished(benchmark::State& state)
{
    platform::install<platform::Scheduler>(std::make_shared<platform::QtScheduler>());
    platform::install<platform::EventStore>(std::make_shared<platform::VdirEventStore>(writeCalendarFolder()));
    {
        CalendarManager manager;
        bool published = false;
        QObject::connect(&manager, &CalendarManager::eventsChanged, [&] { published = true; });
        spinUntil(published);
        int day = 0;
        for (auto _ : state) {
            published = false;
            manager.selectDate(QDate(2024, 1, 1).addDays(day++ % 366).startOfDay().addSecs(43200).toUTC());
            spinUntil(published);
        }
    }
    testenv::installFakes();
}
BENCHMARK(BM_SelectDateUntilPublished)->Unit(benchmark::kMillisecond);

void BM_RemindersUntilPublished(benchmark::State& state)
{
    platform::install<platform::Scheduler>(std::make_shared<platform::QtScheduler>());
    platform::install<platform::EventStore>(std::make_shared<platform::VdirEventStore>(writeCalendarFolder()));
    {
        CalendarManager manager;
        bool published = false;
        QObject::connect(&manager, &CalendarManager::remindersChanged, [&] { published = true; });
        spinUntil(published);
        for (auto _ : state) {
            published = false;
            manager.requestRemindersAccess();
            spinUntil(published);
        }
        state.counters["open_reminders"] = static_cast<double>(manager.reminders().size());
    }
    testenv::installFakes();
}
BENCHMARK(BM_RemindersUntilPublished)->Unit(benchmark::kMillisecond);

} // namespace

namespace {

// Resident memory of this process, in MB: now ("VmRSS") or at its peak ("VmHWM").
double residentMB(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(static_cast<qsizetype>(std::strlen(field))).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return -1;
}

// Lets VmHWM count from now on.
void resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

QString folderWith(const QString& name, const QByteArray& bytes)
{
    const QString root = testenv::makeTempDir(QStringLiteral("bench-hostile"));
    QDir().mkpath(root + QStringLiteral("/found"));
    QFile file(root + QStringLiteral("/found/") + name);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return root;
}

// As large as a calendar file may be, all of it events that repeat every second.
const QString& secondlyFolder()
{
    static const QString root = [] {
        QByteArray bytes = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//bench//EN\r\n";
        const QByteArray end = "END:VCALENDAR\r\n";
        for (int i = 0;; ++i) {
            const QByteArray event = "BEGIN:VEVENT\r\nUID:secondly-" + QByteArray::number(i) + "@example.org\r\nSUMMARY:Tick "
                + QByteArray::number(i) + "\r\nDTSTART:20240101T000000Z\r\nRRULE:FREQ=SECONDLY\r\nEND:VEVENT\r\n";
            if (bytes.size() + event.size() + end.size() > platform::VdirEventStore::maxFileSize)
                break;
            bytes += event;
        }
        return folderWith(QStringLiteral("secondly.ics"), bytes + end);
    }();
    return root;
}

QList<platform::EventRef> dayOf(platform::EventStore& store, const QDate& day)
{
    return store.eventsMatching(dayPredicate(store, day));
}

// A 16 MB file of endless events a second: read and asked for one day. What
// the process holds at its peak is the figure to keep under 200 MB.
void BM_SecondlyFileFirstQuery(benchmark::State& state)
{
    const QString root = secondlyFolder();
    double before = 0;
    double peak = 0;
    double after = 0;
    qsizetype found = 0;
    for (auto _ : state) {
        before = residentMB("VmRSS:");
        resetPeak();
        auto store = std::make_shared<platform::VdirEventStore>(root);
        found = dayOf(*store, QDate(2024, 6, 3)).size();
        peak = residentMB("VmHWM:");
        after = residentMB("VmRSS:");
    }
    state.counters["events"] = static_cast<double>(found);
    state.counters["resident_before_MB"] = before;
    state.counters["peak_resident_MB"] = peak;
    state.counters["resident_loaded_MB"] = after;
    state.SetLabel("target: peak resident < 200 MB");
}
BENCHMARK(BM_SecondlyFileFirstQuery)->Unit(benchmark::kMillisecond)->Iterations(1);

// Every later day of the same file: capped at 20,000 events.
void BM_SecondlyFileDayQuery(benchmark::State& state)
{
    auto store = std::make_shared<platform::VdirEventStore>(secondlyFolder());
    dayOf(*store, QDate(2024, 6, 3));
    const double before = residentMB("VmRSS:");
    int day = 0;
    qsizetype found = 0;
    for (auto _ : state)
        found = dayOf(*store, QDate(2024, 1, 1).addDays(day++ % 366)).size();
    state.counters["events"] = static_cast<double>(found);
    state.counters["resident_growth_MB"] = residentMB("VmRSS:") - before;
}
BENCHMARK(BM_SecondlyFileDayQuery)->Unit(benchmark::kMillisecond);

// The whole item files found by fuzzing the reader: each read and asked for
// a day by a new store, as at start-up. Target: under 50 ms each, memory bounded.
struct Hostile {
    const char* name;
    QByteArray bytes;
    QDate day;
};

const std::vector<Hostile>& hostileFiles()
{
    static const std::vector<Hostile> files = [] {
        QByteArray neverMatching = "BEGIN:VCALENDAR\r\n";
        for (int i = 0; i < 95; ++i)
            neverMatching += "BEGIN:VEVENT\r\nUID:n" + QByteArray::number(i)
                + "\r\nDTSTART:20240101T120000Z\r\nRRULE:FREQ=DAILY;BYMONTHDAY=31;BYMONTH=2\r\nEND:VEVENT\r\n";
        neverMatching += "END:VCALENDAR\r\n";
        // Twenty events each in rules that can never match, in shapes libical
        // searched for a first match through millennia (or answered nothing
        // for), and in a yearly shape refused year by year.
        auto twenty = [](std::initializer_list<const char*> rules) {
            QByteArray bytes = "BEGIN:VCALENDAR\r\n";
            for (int i = 0; i < 20; ++i)
                bytes += "BEGIN:VEVENT\r\nUID:r" + QByteArray::number(i) + "\r\nDTSTART:20240101T120000Z\r\nRRULE:"
                    + rules.begin()[i % rules.size()] + "\r\nEND:VEVENT\r\n";
            return bytes + "END:VCALENDAR\r\n";
        };
        const QByteArray neverShapes = twenty({"FREQ=MONTHLY;BYDAY=6MO", "FREQ=MONTHLY;BYDAY=MO;BYSETPOS=-6",
            "FREQ=MONTHLY;BYDAY=1MO;BYMONTHDAY=8", "FREQ=DAILY;INTERVAL=7;BYDAY=TU"});
        const QByteArray refusedYearly = twenty({"FREQ=YEARLY;BYMONTH=3;BYDAY=6MO"});
        return std::vector<Hostile>{
            {"date_start_minutely", "BEGIN:VEVENT\r\nDTSTART;VALUE=DATE:20240101\r\nRRULE:FREQ=MINUTELY;BYMINUTE=0\r\nEND:VEVENT\r\n", {2024, 1, 1}},
            {"date_start_secondly", "BEGIN:VEVENT\r\nDTSTART;VALUE=DATE:20240101\r\nRRULE:FREQ=SECONDLY;BYSECOND=5\r\nEND:VEVENT\r\n", {2024, 1, 1}},
            {"never_matches", "BEGIN:VEVENT\r\nDTSTART:20240101T120000Z\r\nRRULE:FREQ=DAILY;BYMONTHDAY=31;BYMONTH=2\r\nEND:VEVENT\r\n", {2024, 1, 1}},
            {"never_matches_x95", neverMatching, {2024, 1, 1}},
            {"zone_minutely",
                "BEGIN:VCALENDAR\r\nBEGIN:VTIMEZONE\r\nTZID:X\r\nBEGIN:DAYLIGHT\r\nDTSTART:19700101T000000\r\n"
                "RRULE:FREQ=MINUTELY\r\nTZOFFSETFROM:+0000\r\nTZOFFSETTO:+0100\r\nEND:DAYLIGHT\r\nEND:VTIMEZONE\r\n"
                "BEGIN:VEVENT\r\nDTSTART;TZID=X:20240101T000000\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n",
                {2024, 1, 1}},
            {"before_1902", "BEGIN:VEVENT\r\nDTSTART:18000101T090000Z\r\nRRULE:FREQ=HOURLY\r\nEND:VEVENT\r\n", {2024, 6, 3}},
            {"never_matching_x20", neverShapes, {2024, 1, 1}},
            {"refused_yearly_x20", refusedYearly, {2024, 1, 1}},
        };
    }();
    return files;
}

void BM_HostileFile(benchmark::State& state)
{
    const Hostile& hostile = hostileFiles()[static_cast<size_t>(state.range(0))];
    const QString root = folderWith(QStringLiteral("item.ics"), hostile.bytes);
    platform::setLogSink([](const QString&) {});
    const double before = residentMB("VmRSS:");
    resetPeak();
    qsizetype found = 0;
    for (auto _ : state) {
        auto store = std::make_shared<platform::VdirEventStore>(root);
        found = dayOf(*store, hostile.day).size();
    }
    state.counters["events"] = static_cast<double>(found);
    state.counters["peak_growth_MB"] = residentMB("VmHWM:") - before;
    state.SetLabel(QStringLiteral("%1, target < 50 ms").arg(hostile.name).toStdString());
    testenv::installFakes();
}
BENCHMARK(BM_HostileFile)->DenseRange(0, 7)->Unit(benchmark::kMillisecond);

// Rules that repeat within a day, begun years before the days asked for: a
// day view expands from a point of the rule near the day, never from 2019.
// Each day of 2024 in turn, after the first query has read the file. Target:
// every instance of each day (no line about a rule cut short), under 5 ms a day.
struct OldRule {
    const char* name;
    QByteArray event;
};

const std::vector<OldRule>& oldRules()
{
    static const std::vector<OldRule> rules = {
        {"every 5 minutes since 2019", "DTSTART:20190101T000000Z\r\nRRULE:FREQ=MINUTELY;INTERVAL=5"},
        {"every 15 minutes from 9 to 17 on weekdays in Berlin since 2019",
            "DTSTART;TZID=Europe/Berlin:20190107T090000\r\nRRULE:FREQ=MINUTELY;INTERVAL=15;BYDAY=MO,TU,WE,TH,FR;"
            "BYHOUR=9,10,11,12,13,14,15,16,17"},
        {"at 9, 9:30, 17 and 17:30 on Mondays and Thursdays in New York since 2019",
            "DTSTART;TZID=America/New_York:20190107T090000\r\nRRULE:FREQ=HOURLY;BYDAY=TH,MO;BYHOUR=17,9;BYMINUTE=30,0"},
        {"every 2 hours at 8, 10 and 12 in Berlin since 2019",
            "DTSTART;TZID=Europe/Berlin:20190101T080000\r\nRRULE:FREQ=HOURLY;INTERVAL=2;BYHOUR=8,10,12"},
    };
    return rules;
}

void BM_DayOfARuleBegunYearsBefore(benchmark::State& state)
{
    const OldRule& rule = oldRules()[static_cast<size_t>(state.range(0))];
    const QString root = folderWith(QStringLiteral("item.ics"),
        "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:old\r\nSUMMARY:Old\r\n" + rule.event + "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
    int cutShort = 0;
    platform::setLogSink([&](const QString& line) { cutShort += line.contains(QStringLiteral("cut short")) ? 1 : 0; });
    auto store = std::make_shared<platform::VdirEventStore>(root);
    dayOf(*store, QDate(2024, 1, 1));
    int day = 0;
    qsizetype found = 0;
    for (auto _ : state)
        found += dayOf(*store, QDate(2024, 1, 1).addDays(day++ % 366)).size();
    state.counters["events_per_day"] = static_cast<double>(found) / static_cast<double>(state.iterations());
    state.counters["cut_short_lines"] = cutShort;
    state.SetLabel(QStringLiteral("%1, target: whole days, < 5 ms").arg(QLatin1String(rule.name)).toStdString());
    testenv::installFakes();
}
BENCHMARK(BM_DayOfARuleBegunYearsBefore)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

} // namespace

namespace {

// A subscribed calendar as a synchroniser writes it: one file per event, each
// with its own copy of the calendar's zone, which no system knows by name.
// Every fifth event repeats weekly.
QString zoneCopiesFolder(int items, int observances, bool monthly)
{
    const QString root = testenv::makeTempDir(QStringLiteral("bench-zone-copies"));
    const QString folder = root + QStringLiteral("/subscribed");
    QDir().mkpath(folder);
    const QByteArray zone = zoneWithObservances("Custom/Subscribed", observances, 1600, monthly);
    for (int i = 0; i < items; ++i) {
        const QByteArray day = QDate(2024, 6, 3).addDays(i % 28).toString(QStringLiteral("yyyyMMdd")).toLatin1();
        QFile file(folder + QStringLiteral("/event-%1.ics").arg(i));
        file.open(QIODevice::WriteOnly);
        file.write("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//bench//EN\r\n" + zone + "BEGIN:VEVENT\r\nUID:event-"
            + QByteArray::number(i) + "\r\nSUMMARY:Event " + QByteArray::number(i) + "\r\nDTSTART;TZID=Custom/Subscribed:" + day
            + "T090000\r\nDURATION:PT1H\r\n" + (i % 5 == 0 ? "RRULE:FREQ=WEEKLY\r\n" : "") + "END:VEVENT\r\nEND:VCALENDAR\r\n");
    }
    return root;
}

// The folder read by a new store, as at start-up (a day of June 2024), then
// the first query of a day in 2040, past every zone's first expansion.
// Targets: 1,000 items sharing a 100-observance zone read in 1 s and asked
// for a day of 2040 in 50 ms; 40 items with the 800-observance zone read in
// 5 s, also when its rules are spelled beyond the zone's own arithmetic.
void BM_ZoneCopiesFolder(benchmark::State& state)
{
    const int items = static_cast<int>(state.range(0));
    const int observances = static_cast<int>(state.range(1));
    const bool monthly = state.range(2) != 0;
    const QString root = zoneCopiesFolder(items, observances, monthly);
    platform::setLogSink([](const QString&) {});
    double readMs = 0;
    double laterMs = 0;
    double peak = 0;
    qsizetype found = 0;
    qsizetype later = 0;
    for (auto _ : state) {
        const double before = residentMB("VmRSS:");
        resetPeak();
        QElapsedTimer clock;
        clock.start();
        auto store = std::make_shared<platform::VdirEventStore>(root);
        found = dayOf(*store, QDate(2024, 6, 3)).size();
        readMs += static_cast<double>(clock.nsecsElapsed()) / 1e6;
        clock.restart();
        later = dayOf(*store, QDate(2040, 6, 4)).size();
        laterMs += static_cast<double>(clock.nsecsElapsed()) / 1e6;
        peak = std::max(peak, residentMB("VmHWM:") - before);
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["read_ms"] = readMs / n;
    state.counters["day_2040_ms"] = laterMs / n;
    state.counters["events"] = static_cast<double>(found);
    state.counters["events_2040"] = static_cast<double>(later);
    state.counters["peak_growth_MB"] = peak;
    state.SetLabel(QStringLiteral("%1 items, zone of %2 %3observances")
                       .arg(items)
                       .arg(observances)
                       .arg(monthly ? QStringLiteral("monthly ") : QString())
                       .toStdString());
    testenv::installFakes();
}
BENCHMARK(BM_ZoneCopiesFolder)->Args({1000, 100, 0})->Args({40, 800, 0})->Args({1000, 100, 1})->Args({40, 800, 1})->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace
