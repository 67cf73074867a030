#include "PrivateBus.h"
#include "TestMprisPlayer.h"
#include "TestPlatform.h"

#include "media/MediaManager.h"
#include "platform/MprisNowPlayingInfo.h"
#include "platform/MprisScriptHost.h"
#include "platform/Platform.h"
#include "platform/QtScheduler.h"

#include <QElapsedTimer>
#include <QEventLoop>

#include <benchmark/benchmark.h>

#include <ctime>

namespace {

double threadCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// One poll of the real service against a private bus with three players, on
// the real scheduler: the wall time until the answer is published, and the
// main thread's own CPU time over the same span (the D-Bus work runs on a
// worker, so this is what the panel pays).
void runPolls(benchmark::State& state, bool musicPlays)
{
    PrivateBus bus;
    if (!bus.isRunning()) {
        state.SkipWithError("dbus-daemon did not start");
        return;
    }
    TestMprisPlayer mpv(bus, QStringLiteral("mpv"));
    TestMprisPlayer spotify(bus, QStringLiteral("spotify"));
    TestMprisPlayer chromium(bus, QStringLiteral("chromium.instance1"));
    mpv.setTrack(QStringLiteral("/io/mpv/playlist/0"), QStringLiteral("Spoken words"), {QStringLiteral("Voice")}, 180,
        QStringLiteral("data:,art"));
    mpv.setStatus(musicPlays ? QStringLiteral("Playing") : QStringLiteral("Stopped"));
    spotify.setTrack(QStringLiteral("/spotify/track/1"), QStringLiteral("Hit"), {QStringLiteral("Star")}, 200);
    spotify.setStatus(musicPlays ? QStringLiteral("Paused") : QStringLiteral("Stopped"));
    chromium.setTrack(QStringLiteral("/org/chromium/1"), musicPlays ? QStringLiteral("Cats - YouTube")
                                                                    : QStringLiteral("Quarterly report"),
        {}, 60);
    chromium.setStatus(QStringLiteral("Playing"));

    auto scheduler = std::make_shared<platform::QtScheduler>();
    const QDBusConnection connection = bus.connect(QStringLiteral("bench"));
    platform::install<platform::Scheduler>(scheduler);
    platform::install<platform::ScriptHost>(std::make_shared<platform::MprisScriptHost>(connection, scheduler));
    platform::install<platform::NowPlayingInfo>(
        std::make_shared<platform::MprisNowPlayingInfo>(connection, scheduler));
    {
        MediaManager media;
        QEventLoop loop;
        QObject::connect(&media, &MediaManager::isLovedChanged, &loop, &QEventLoop::quit);
        // One untimed poll: the first one also sets up the bus connection, the
        // worker threads and fetches the artwork.
        media.fetchTrackInfo();
        loop.exec();
        double mainThread = 0;
        double worstMainThread = 0;
        for (auto _ : state) {
            QElapsedTimer wall;
            wall.start();
            const double cpu = threadCpuSeconds();
            media.fetchTrackInfo();
            loop.exec();
            const double spent = threadCpuSeconds() - cpu;
            state.SetIterationTime(static_cast<double>(wall.nsecsElapsed()) / 1e9);
            mainThread += spent;
            worstMainThread = std::max(worstMainThread, spent);
        }
        if (media.trackName() != (musicPlays ? QStringLiteral("Spoken words") : QStringLiteral("Quarterly report")))
            state.SkipWithError("the poll did not publish the expected player");
        state.counters["main_thread_ms"] = mainThread * 1000.0 / static_cast<double>(state.iterations());
        state.counters["main_thread_worst_ms"] = worstMainThread * 1000.0;
    }
    testenv::installFakes();
}

void BM_PollThreePlayers(benchmark::State& state)
{
    runPolls(state, true);
}
BENCHMARK(BM_PollThreePlayers)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

// Nothing the probe takes: the now-playing information answers instead.
void BM_PollThreePlayersFallback(benchmark::State& state)
{
    runPolls(state, false);
}
BENCHMARK(BM_PollThreePlayersFallback)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

} // namespace
