#include "FakeScheduler.h"
#include "TestPlatform.h"

#include "controlcenter/ProfileEngine.h"
#include "platform/GSettingsCommandHost.h"
#include "platform/Platform.h"
#include "settings/SettingsManager.h"

#include <gio/gio.h>
#define G_SETTINGS_ENABLE_BACKEND
#include <gio/gsettingsbackend.h>

#include <benchmark/benchmark.h>

namespace {

// One Presentation application through the real command host (domain file
// written, desktop settings in GIO's memory backend), starting from active
// corners that a Default application restored.
void presentation(benchmark::State& state, bool holdDesktopWrites)
{
    testenv::installFakes();
    GSettingsBackend* backend = g_memory_settings_backend_new();
    auto host = std::make_shared<platform::GSettingsCommandHost>(
        testenv::makeTempDir(QStringLiteral("bench")) + QStringLiteral("/dock.json"), testenv::scheduler(), backend);
    platform::install<platform::CommandHost>(host);
    auto& scheduler = testenv::scheduler();
    scheduler.runPending();
    {
        SettingsManager settings;
        auto engine = std::make_shared<ProfileEngine>(settings);
        host->run(QStringLiteral("defaults write com.apple.dock wvous-tl-corner -int 2"));
        host->run(QStringLiteral("defaults write com.apple.dock wvous-br-corner -int 4"));
        for (auto _ : state) {
            state.PauseTiming();
            engine->applyProfile(settings::AppProfile::default_);
            scheduler.advance(1.1);
            scheduler.holdBackground = holdDesktopWrites;
            state.ResumeTiming();

            engine->applyProfile(settings::AppProfile::presentation);
            scheduler.advance(0.1);

            state.PauseTiming();
            scheduler.holdBackground = false;
            scheduler.runBackground();
            scheduler.advance(1.0);
            if (host->run(QStringLiteral("defaults read com.apple.dock wvous-tl-corner")).standardOutput != "0\n")
                state.SkipWithError("the corners were not cleared");
            state.ResumeTiming();
        }
    }
    testenv::installFakes();
    host.reset();
    g_object_unref(backend);
}

// Everything: the main thread's part, the domain file's write and the desktop writes.
void BM_ControlCenterPresentationWhole(benchmark::State& state)
{
    presentation(state, false);
}
BENCHMARK(BM_ControlCenterPresentationWhole)->Unit(benchmark::kMicrosecond);

// The main thread's part alone: the desktop writes wait for the worker.
void BM_ControlCenterPresentationMainThread(benchmark::State& state)
{
    presentation(state, true);
}
BENCHMARK(BM_ControlCenterPresentationMainThread)->Unit(benchmark::kMicrosecond);

} // namespace
