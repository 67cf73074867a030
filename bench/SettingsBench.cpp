/*
 * Measures the settings store in two cases: loading from a preferences file that holds every key,
 * and a burst of window-scale assignments, counted against the file writes they cause.
 * writeFullPreferences fills the file through a real JsonDefaults and SettingsManager, flushes it,
 * and puts the fakes back. Each benchmark installs its own JsonDefaults on a QtScheduler and calls
 * installFakes when it ends.
 */
#include "TestPlatform.h"

#include "platform/JsonDefaults.h"
#include "platform/Platform.h"
#include "platform/QtScheduler.h"
#include "settings/SettingsManager.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>

#include <benchmark/benchmark.h>

namespace {

// A preferences file holding every key the store reads.
QString writeFullPreferences()
{
    const QString path = testenv::makeTempDir(QStringLiteral("bench")) + QStringLiteral("/defaults.json");
    platform::QtScheduler scheduler;
    auto defaults = std::make_shared<platform::JsonDefaults>(path, scheduler);
    platform::install<platform::Defaults>(defaults);
    {
        SettingsManager s;
        s.resetDefaults();
        s.setButtonOrder({"box", "clock", "mirror", "calendar", "control"});
        s.setSavedHotCorners({{"wvous-tl-corner", 2}, {"wvous-tr-corner", 4}, {"wvous-bl-corner", 5},
            {"wvous-br-corner", 14}});
        s.setInternalAlarms({QDateTime::currentDateTimeUtc()});
        s.setMirrorSize(SettingsManager::MirrorSize::xxl);
        s.setBoxSingleClickAction(SettingsManager::BoxClickAction::open);
        s.setBoxDoubleClickAction(SettingsManager::BoxClickAction::reveal);
        s.setBoxRetentionHours(24);
        s.setShowCalendarButton(true);
        s.setShowControlCenterButton(true);
        s.setSelectedProfile(SettingsManager::AppProfile::presentation);
        s.setEnableHUDVolume(true);
        s.setEnableHUDBrightness(true);
        s.setEnableHUDKeyboard(true);
        s.setPresentationDisableHotCorners(true);
        s.setPresentationFlipScrolling(true);
        s.setPresentationForceDelay(true);
        s.setDefaultRestoreScrolling(false);
    }
    // The file has to be complete on disk before the load benchmark reads it, so the pending write
    // is forced here.
    defaults->flush();
    testenv::installFakes();
    return path;
}

void BM_LoadSettingsFromFullFile(benchmark::State& state)
{
    const QString path = writeFullPreferences();
    platform::QtScheduler scheduler;
    for (auto _ : state) {
        // A new JsonDefaults each iteration makes every SettingsManager read the file again.
        auto defaults = std::make_shared<platform::JsonDefaults>(path, scheduler);
        platform::install<platform::Defaults>(defaults);
        SettingsManager s;
        benchmark::DoNotOptimize(s.windowScale());
    }
    testenv::installFakes();
}
BENCHMARK(BM_LoadSettingsFromFullFile)->Unit(benchmark::kMillisecond);

// A slider drag: many assignments, with the event loop turning now and then.
void BM_WindowScaleAssignments(benchmark::State& state)
{
    // A new temporary directory means the file starts out absent.
    const QString path = testenv::makeTempDir(QStringLiteral("bench")) + QStringLiteral("/defaults.json");
    platform::QtScheduler scheduler;
    auto defaults = std::make_shared<platform::JsonDefaults>(path, scheduler);
    platform::install<platform::Defaults>(defaults);
    SettingsManager s;
    int assignments = 0;
    for (auto _ : state) {
        for (int i = 0; i < 10000; ++i) {
            // The values cycle from 0.5 to 1.99 in steps of 0.01: i = 0 gives 0.5, i = 149 gives
            // 1.99, and i = 150 gives 0.5 again.
            s.setWindowScale(0.5 + (i % 150) / 100.0);
            // Every 100 assignments the event loop turns once, so scheduled work can run during
            // the burst.
            if (i % 100 == 99)
                QCoreApplication::processEvents();
        }
        assignments += 10000;
    }
    QCoreApplication::processEvents();
    // The last events are handled and the file flushed before it is parsed, so the file holds the
    // final state.
    defaults->flush();
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    QJsonParseError error{};
    // The parsed document is discarded; only the error decides whether file_parses is 1 or 0.
    QJsonDocument::fromJson(file.readAll(), &error);
    state.counters["assignments"] = assignments;
    // Compared with assignments (50000 over 5 iterations), this shows how many writes the burst
    // actually caused.
    state.counters["file_writes"] = defaults->writeCount();
    state.counters["file_parses"] = error.error == QJsonParseError::NoError ? 1 : 0;
    // Seconds per assignment ("12u" is 12 microseconds).
    state.counters["per_assignment"] = benchmark::Counter(
        static_cast<double>(assignments), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    testenv::installFakes();
}
BENCHMARK(BM_WindowScaleAssignments)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
