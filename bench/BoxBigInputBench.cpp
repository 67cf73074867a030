#include "MainThreadStall.h"
#include "PanelScene.h"
#include "TestPlatform.h"

#include "box/BoxManager.h"
#include "box/BoxView.h"
#include "box/ClipboardEditorOverlay.h"
#include "panel/NotchView.h"
#include "platform/Platform.h"
#include "platform/PosixFileOperations.h"
#include "platform/QtScheduler.h"
#include "ui/TextEditor.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGraphicsView>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QStandardPaths>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

namespace {

// A log as a terminal shows it: short lines, one after the other.
QString logText(qsizetype megabytes)
{
    QString text;
    const qsizetype size = megabytes << 20;
    text.reserve(size + 128);
    for (int i = 0; text.size() < size; ++i) {
        text += QStringLiteral("2024-06-01 12:00:%1.%2 INFO [worker-%3] request %4 handled in %5 ms\n")
                    .arg(i % 60, 2, 10, QLatin1Char('0'))
                    .arg(i % 1000, 3, 10, QLatin1Char('0'))
                    .arg(i % 8)
                    .arg(i)
                    .arg(i % 97);
    }
    return text;
}

// The box tab on a shown window, as in the application, on the real clock.
struct ShownBoxTab {
    PanelScene panel;
    QGraphicsView window{&panel.scene};
    std::shared_ptr<platform::QtScheduler> scheduler = std::make_shared<platform::QtScheduler>();

    ShownBoxTab()
    {
        panel.root->manualExpanded.set(true);
        panel.root->showBox.set(true);
        testenv::scheduler().runPending();
        platform::install<platform::Scheduler>(scheduler);
        window.resize(1000, 800);
        window.show();
        QEvent activate(QEvent::WindowActivate);
        QApplication::sendEvent(&panel.scene, &activate);
        QApplication::processEvents();
    }
    ~ShownBoxTab() { testenv::installFakes(); }
    BoxView* view() { return panel.shown<BoxView>(); }
};

// Opening the clipboard editor on a text of the size given (in MB): the main
// thread's time from the double click until the editor's first frame is
// drawn, and the longest time it went without turning its event loop
// meanwhile (targets at 10 MB: opened within 500 ms; at 50 MB no stall over
// 1 s; an editor that laid out the whole text took 12 s at 10 MB).
void BM_ClipboardEditorOpen(benchmark::State& state)
{
    const QString text = logText(state.range(0));
    ShownBoxTab tab;
    BoxManager& box = tab.panel.root->boxManager();
    box.setClipboardContent(text);
    bench::Stall worst;
    double busy = 0;
    for (auto _ : state) {
        BoxView* view = tab.view();
        const qint64 cpu = bench::threadCpuNs();
        {
            bench::StallProbe probe(*tab.scheduler);
            view->openEditor();
            probe.turn();
            tab.window.viewport()->repaint();
            probe.turn();
            worst.add(probe.longest());
        }
        busy = static_cast<double>(bench::threadCpuNs() - cpu) / 1e6;
        state.PauseTiming();
        view->cancelEditor();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["open_busy_ms"] = busy;
    state.counters["longest_stall_ms"] = worst.wallMs;
    state.counters["longest_busy_ms"] = worst.busyMs;
    state.SetLabel("target at 10 MB: open < 500 ms; 50 MB: no stall > 1 s");
}
BENCHMARK(BM_ClipboardEditorOpen)->Arg(1)->Arg(10)->Arg(50)->Iterations(1)->Unit(benchmark::kMillisecond);

// One keystroke typed at the start of the open editor's text and the frame
// drawn after it (target at 10 MB: under 16 ms; the editor that laid out the
// whole text took 3.2 s at 10 MB).
void BM_ClipboardEditorKeystroke(benchmark::State& state)
{
    const QString text = logText(state.range(0));
    ShownBoxTab tab;
    tab.panel.root->boxManager().setClipboardContent(text);
    BoxView* view = tab.view();
    view->openEditor();
    ui::TextEditor* editor = view->editorOverlay()->editor();
    editor->setFocused(true);
    // Settled: a text of tens of megabytes gets its own copy on a worker.
    bench::longestStall(*tab.scheduler, 2.0);
    const QString letters = QStringLiteral("abcdefghijklmnopqrstuvwxyz");
    int i = 0;
    for (auto _ : state) {
        const QChar c = letters.at(i++ % letters.size());
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A + (c.unicode() - 'a'), Qt::NoModifier, QString(c));
        QApplication::sendEvent(tab.window.viewport(), &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_A + (c.unicode() - 'a'), Qt::NoModifier, QString(c));
        QApplication::sendEvent(tab.window.viewport(), &release);
        tab.window.viewport()->repaint();
        QApplication::processEvents();
    }
    view->cancelEditor();
    QApplication::processEvents();
    state.SetLabel("target at 10 MB: < 16 ms");
}
BENCHMARK(BM_ClipboardEditorKeystroke)->Arg(1)->Arg(10)->Arg(50)->Unit(benchmark::kMillisecond);

// A 1 GB file dropped on the box, on the real clock and worker threads: the
// longest time the main thread went without turning its event loop until the
// file's row is listed (target: under 8 ms).
void BM_MainThreadStallWhileA1GBFileIsDropped(benchmark::State& state)
{
    testenv::installFakes();
    platform::install<platform::FileOperations>(std::make_shared<platform::PosixFileOperations>());
    const QString box = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation) + QStringLiteral("/ZORIM Box");
    QDir(box).removeRecursively();
    const QString source = testenv::makeTempDir(QStringLiteral("big-drop")) + QStringLiteral("/big.bin");
    {
        // Real blocks, not holes: the copy has to move every byte.
        const int fd = ::open(QFile::encodeName(source).constData(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
        const QByteArray block(1 << 20, 'z');
        for (int i = 0; i < 1024 && fd >= 0; ++i) {
            if (::write(fd, block.constData(), block.size()) != block.size())
                break;
        }
        ::close(fd);
    }
    auto scheduler = std::make_shared<platform::QtScheduler>();
    platform::install<platform::Scheduler>(scheduler);
    bench::Stall worst;
    bench::Stall idle;
    double filedMs = 0;
    {
        BoxManager manager;
        // The same loop with nothing to copy: what the machine's load alone costs.
        idle = bench::longestStall(*scheduler, 1.0);
        for (auto _ : state) {
            QDir(box).removeRecursively();
            QDir().mkpath(box);
            manager.setDroppedFiles({});
            QElapsedTimer clock;
            clock.start();
            {
                bench::StallProbe probe(*scheduler);
                manager.addFiles({QUrl::fromLocalFile(source)});
                probe.turn();
                while (manager.droppedFiles().isEmpty() && clock.elapsed() < 60'000) {
                    QApplication::processEvents(QEventLoop::WaitForMoreEvents);
                    probe.turn();
                }
                worst.add(probe.longest());
            }
            filedMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        }
    }
    QDir(box).removeRecursively();
    QFile::remove(source);
    testenv::installFakes();
    state.counters["idle_stall_ms"] = idle.wallMs;
    state.counters["longest_stall_ms"] = worst.wallMs;
    state.counters["longest_busy_ms"] = worst.busyMs;
    state.counters["filed_ms"] = filedMs;
    state.SetLabel("target: longest stall < 8 ms");
}
BENCHMARK(BM_MainThreadStallWhileA1GBFileIsDropped)->Iterations(2)->Unit(benchmark::kMillisecond);

} // namespace
