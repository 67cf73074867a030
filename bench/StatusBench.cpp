#include "FakeDevices.h"
#include "FakeScheduler.h"
#include "PanelScene.h"
#include "TestPlatform.h"

#include "platform/Platform.h"
#include "platform/CachedAudioDevices.h"
#include "platform/ProcAudioDevices.h"
#include "platform/QtScheduler.h"
#include "platform/SysfsRadios.h"
#include "status/HardwareStatus.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <benchmark/benchmark.h>

namespace {

void writeFile(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(content);
}

// A busy machine's tree: 16 sound cards with playback and capture devices of
// two substreams each, nothing recording; two radios and three interfaces.
QString busyTree()
{
    const QString root = testenv::makeTempDir(QStringLiteral("devices"));
    QByteArray pcmList;
    for (int card = 0; card < 16; ++card) {
        pcmList += QStringLiteral("%1-00: ALC Analog : ALC Analog : playback 2 : capture 2\n%1-01: HDMI : HDMI : playback 2\n")
                       .arg(card, 2, 10, QLatin1Char('0'))
                       .toLatin1();
        for (const char* pcm : {"pcm0p", "pcm0c", "pcm1p"}) {
            for (int sub = 0; sub < 2; ++sub)
                writeFile(QStringLiteral("%1/proc/asound/card%2/%3/sub%4/status").arg(root).arg(card).arg(QLatin1String(pcm)).arg(sub),
                    "closed\n");
            writeFile(QStringLiteral("%1/proc/asound/card%2/%3/info").arg(root).arg(card).arg(QLatin1String(pcm)), "card: 0\n");
        }
        writeFile(QStringLiteral("%1/proc/asound/card%2/id").arg(root).arg(card), "PCH\n");
    }
    writeFile(root + QStringLiteral("/proc/asound/pcm"), pcmList);
    const char* types[] = {"bluetooth", "wlan"};
    for (int i = 0; i < 2; ++i) {
        const QString dir = QStringLiteral("%1/sys/class/rfkill/rfkill%2/").arg(root).arg(i);
        writeFile(dir + QStringLiteral("type"), QByteArray(types[i]) + '\n');
        writeFile(dir + QStringLiteral("soft"), "0\n");
        writeFile(dir + QStringLiteral("hard"), "0\n");
    }
    for (const char* net : {"lo", "enp3s0", "wlp2s0"})
        writeFile(QStringLiteral("%1/sys/class/net/%2/type").arg(root, QLatin1String(net)), "1\n");
    writeFile(root + QStringLiteral("/sys/class/net/wlp2s0/wireless/.keep"), {});
    return root;
}

// One poll as the timer runs it, on the main thread, over the real probes.
void BM_StatusPoll(benchmark::State& state)
{
    testenv::installFakes();
    const QString root = state.range(0) ? busyTree() : QString();
    platform::install<platform::Radios>(std::make_shared<platform::SysfsRadios>(root + QStringLiteral("/sys")));
    // As the application runs it: the sound cards read on a worker, the
    // answer taken in on the main thread; the CPU column is the main thread's.
    auto scheduler = std::make_shared<platform::QtScheduler>();
    platform::install<platform::AudioDevices>(std::make_shared<platform::CachedAudioDevices>(
        scheduler, std::make_shared<platform::ProcAudioDevices>(root + QStringLiteral("/proc"))));
    HardwareStatus status;
    for (auto _ : state) {
        status.checkStatus();
        QCoreApplication::processEvents();
    }
    state.counters["bluetooth"] = status.isBluetoothOn();
    state.counters["wifi"] = status.isWiFiOn();
    state.counters["mic"] = status.isMicInUse();
    state.SetLabel(state.range(0) ? "fake tree, 16 sound cards; main thread; target < 0.3 ms" : "this machine's /sys and /proc; main thread; target < 0.3 ms");
    testenv::installFakes();
}
BENCHMARK(BM_StatusPoll)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The collapsed panel with its status dots, polled 5 times over 10 s: what the scene
// asks to repaint when nothing changed (argument 0) and when the microphone
// comes and goes at every poll (argument 1, for comparison).
void BM_StatusPollRepaints(benchmark::State& state)
{
    for (auto _ : state) {
        testenv::installFakes();
        testenv::radios().bluetooth = true;
        testenv::radios().wifi = true;
        PanelScene panel;
        testenv::scheduler().runPending();
        QCoreApplication::processEvents();
        int changes = 0;
        double area = 0;
        QObject::connect(&panel.scene, &QGraphicsScene::changed, [&](const QList<QRectF>& regions) {
            for (const QRectF& r : regions) {
                ++changes;
                area += r.width() * r.height();
            }
        });
        for (int poll = 0; poll < 5; ++poll) {
            if (state.range(0))
                testenv::audioDevices().list = {{1, poll % 2 == 0}};
            testenv::scheduler().advance(2);
            QCoreApplication::processEvents();
        }
        state.counters["repainted_regions"] = changes;
        state.counters["repainted_px"] = area;
    }
    state.SetLabel(state.range(0) ? "the microphone flips at every poll" : "target: nothing repainted at rest");
    testenv::installFakes();
}
BENCHMARK(BM_StatusPollRepaints)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
