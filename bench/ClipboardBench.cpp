#include "MainThreadStall.h"
#include "TestClipboardOwner.h"
#include "TestDisplay.h"
#include "TestPlatform.h"

#include "box/BoxManager.h"
#include "box/ClipboardMonitor.h"
#include "platform/Platform.h"
#include "platform/QtScheduler.h"
#include "platform/X11Pasteboard.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QEventLoop>
#include <QProcess>
#include <QStandardPaths>

#include <benchmark/benchmark.h>

#include <memory>


namespace {

// The box store and the clipboard monitor polling a real X clipboard on the
// real event loop, as in the application.
struct LivePanel {
    TestDisplay display;
    std::shared_ptr<platform::QtScheduler> scheduler = std::make_shared<platform::QtScheduler>();
    std::shared_ptr<platform::X11Pasteboard> board;
    std::unique_ptr<BoxManager> box;
    std::unique_ptr<ClipboardMonitor> monitor;
    int copies = 0;

    bool start()
    {
        testenv::installFakes();
        QDir(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation) + QStringLiteral("/ZORIM Box"))
            .removeRecursively();
        if (!display.isRunning())
            return false;
        board = platform::X11Pasteboard::open(display.name());
        if (!board)
            return false;
        platform::install<platform::Scheduler>(scheduler);
        platform::install<platform::Pasteboard>(board);
        box = std::make_unique<BoxManager>();
        monitor = std::make_unique<ClipboardMonitor>();
        QObject::connect(monitor.get(), &ClipboardMonitor::onCopy, [this] { ++copies; });
        return true;
    }

    bench::Stall longestStall(double seconds) { return bench::longestStall(*scheduler, seconds); }

    ~LivePanel()
    {
        monitor.reset();
        box.reset();
        testenv::installFakes();
    }
};

// A hung application takes the clipboard, then a live one copies a text: the
// longest stall of the main thread over the polls that follow (target: under
// 20 ms; Qt's own clipboard waited 5 s per format asked, about 85 s).
void BM_MainThreadStallWithHungClipboardOwner(benchmark::State& state)
{
    LivePanel panel;
    if (!panel.start()) {
        state.SkipWithError("no X server could be started (Xvfb is missing)");
        return;
    }
    // The same polls with no owner to wait for: what the machine's load alone costs.
    const auto idle = panel.longestStall(2.0);
    bench::Stall worst;
    int round = 0;
    for (auto _ : state) {
        TestClipboardOwner hung(panel.display.name(), {{"UTF8_STRING", "never sent"}, {"image/png", "never sent"}},
            TestClipboardOwner::Answers::never);
        worst.add(panel.longestStall(platform::X11Pasteboard::kDefaultTimeout + 0.6));
        const QByteArray text = "copied after the hung one " + QByteArray::number(++round);
        TestClipboardOwner live(panel.display.name(), {{"UTF8_STRING", text}});
        worst.add(panel.longestStall(0.6));
        if (panel.box->clipboardContent() != QString::fromUtf8(text))
            state.SkipWithError("the copy after the hung owner did not arrive");
    }
    state.counters["idle_stall_ms"] = idle.wallMs;
    state.counters["longest_stall_ms"] = worst.wallMs;
    state.counters["longest_busy_ms"] = worst.busyMs;
    state.counters["copies_signalled"] = panel.copies;
}
BENCHMARK(BM_MainThreadStallWithHungClipboardOwner)->Unit(benchmark::kMillisecond)->Iterations(3);

// A 4000 x 3000 image copied by another application is read, decoded,
// encoded as PNG and filed into the box: the longest stall of the main thread
// meanwhile (it was 3.7 s when the work ran there).
void BM_MainThreadStallWhileALargeImageIsFiled(benchmark::State& state)
{
    LivePanel panel;
    if (!panel.start()) {
        state.SkipWithError("no X server could be started (Xvfb is missing)");
        return;
    }
    QImage image(4000, 3000, QImage::Format_RGB32);
    quint32 seed = 7;
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = ((seed = seed * 1664525u + 1013904223u) >> 8 & 0x0f0f0f) | 0xff406080u;
    }
    // xclip reads the file itself, so no pipe is fed from the main thread.
    const QString file = testenv::makeTempDir(QStringLiteral("large-image")) + QStringLiteral("/copy.png");
    image.save(file, "PNG");
    const double megabytes = static_cast<double>(QFileInfo(file).size()) / (1 << 20);
    bench::Stall worst;
    qsizetype filed = 0;
    for (auto _ : state) {
        const qsizetype before = panel.box->droppedFiles().size();
        // xclip hands large data over in pieces, as real applications do.
        QProcess xclip;
        xclip.setProcessEnvironment(panel.display.environment());
        xclip.start(QStringLiteral("xclip"), {"-quiet", "-selection", "clipboard", "-t", "image/png", "-i", file});
        QElapsedTimer waited;
        waited.start();
        while (panel.box->droppedFiles().size() == before && waited.elapsed() < 30'000)
            worst.add(panel.longestStall(0.25));
        filed = panel.box->droppedFiles().size();
        xclip.kill();
        xclip.waitForFinished();
    }
    state.counters["longest_stall_ms"] = worst.wallMs;
    state.counters["longest_busy_ms"] = worst.busyMs;
    state.counters["png_mb"] = megabytes;
    state.counters["files"] = static_cast<double>(filed);
}
BENCHMARK(BM_MainThreadStallWhileALargeImageIsFiled)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
