/*
 * Measures the mirror preview at three points: turning one synthetic NV12 frame into the image the
 * view draws, painting that frame flipped and clipped at the pane's size, and the main thread's
 * CPU share while another thread sends frames at 30 per second. syntheticFrame makes the frames,
 * and PreviewScene builds the same item tree for both painting benchmarks. SyntheticCapture
 * replaces the fake capture layer with one backed by a FrameRelay, so frames cross threads the way
 * the real capture sends them. The single-frame paint runs on the fake scheduler and has to pump
 * it to deliver the frame; the 30-per-second run installs a QtScheduler and puts a plain
 * FakeCapture back when it ends.
 */
#include "FakeCapture.h"
#include "FakeScheduler.h"
#include "MainThreadStall.h"
#include "TestPlatform.h"

#include "camera/CameraManager.h"
#include "camera/MirrorView.h"
#include "panel/NotchShape.h"
#include "platform/FrameRelay.h"
#include "platform/Platform.h"
#include "platform/QtScheduler.h"
#include "platform/VideoFrameImage.h"
#include "ui/ZStack.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QPainter>
#include <QVideoFrame>
#include <QVideoFrameFormat>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

constexpr QSize kFrameSize(1280, 720);
constexpr qreal kPaneWidth = 590;
constexpr qreal kPaneHeight = 450;

// A camera frame as webcams send it after decoding: NV12, with a gradient and a moving bar.
QVideoFrame syntheticFrame(int n)
{
    // If the frame cannot be mapped for writing, an empty QVideoFrame is returned instead.
    QVideoFrame frame(QVideoFrameFormat(kFrameSize, QVideoFrameFormat::Format_NV12));
    if (!frame.map(QVideoFrame::WriteOnly))
        return {};
    // n moves the luma pattern 8 pixels per frame, so frames sent one after another differ and the
    // bar moves.
    for (int y = 0; y < kFrameSize.height(); ++y) {
        // Rows are addressed through bytesPerLine rather than the width, because a plane's stride
        // may be larger than its width.
        uchar* row = frame.bits(0) + y * frame.bytesPerLine(0);
        for (int x = 0; x < kFrameSize.width(); ++x)
            row[x] = uchar(16 + ((x + n * 8) % 220) * (x / 64 % 2 ? 1 : 0) + y % 20);
    }
    // NV12's second plane holds interleaved chroma pairs at half the height, so this loop covers
    // height / 2 rows but still width bytes in each row.
    for (int y = 0; y < kFrameSize.height() / 2; ++y) {
        uchar* row = frame.bits(1) + y * frame.bytesPerLine(1);
        for (int x = 0; x < kFrameSize.width(); ++x)
            row[x] = uchar(128 + (x % 64) - 32);
    }
    // The mapping is released before the frame is handed out.
    frame.unmap();
    return frame;
}

// The preview as the pane holds it: W x H, flipped, clipped to the outline.
struct PreviewScene {
    explicit PreviewScene(CameraManager& camera)
    {
        const NotchShape shape(kPaneWidth, kPaneHeight - 30, kPaneHeight, 20);
        holder = new ui::ZStack;
        // The shape is captured by value into the clip function, so it stays valid after the
        // constructor returns.
        holder->setClipShape([shape](const QRectF& r) { return shape.path(r); });
        preview = new MirrorView(camera);
        preview->setFlexible(true, true);
        holder->addSubview(preview);
        holder->setGeometry(0, 0, kPaneWidth, kPaneHeight);
        // A scale of -1 on x flips the preview horizontally, which gives the mirror image.
        preview->setScaleEffect(-1, 1);
        // After addItem the scene owns holder and deletes it with itself, so the raw pointers must
        // not be used once the scene is gone.
        scene.addItem(holder);
    }
    // Members are initialized in declaration order, so the scene already exists when the
    // constructor body adds the holder to it.
    QGraphicsScene scene{0, 0, kPaneWidth, kPaneHeight};
    ui::ZStack* holder;
    MirrorView* preview;
};

// One 1280 x 720 frame painted mirrored and clipped at the pane's size (target: under 3 ms).
void BM_MirrorPaintFrame(benchmark::State& state)
{
    testenv::installFakes();
    CameraManager camera;
    PreviewScene preview(camera);
    // The first runPending lets the work queued by the camera and the view run; the second
    // delivers the frame sent in between.
    testenv::scheduler().runPending();
    testenv::capture().sendFrame(platform::imageFromVideoFrame(syntheticFrame(0)));
    testenv::scheduler().runPending();
    // The size check proves the frame reached the view; without it the loop would time the
    // painting of an empty preview.
    if (preview.preview->frame().size() != kFrameSize) {
        state.SkipWithError("no frame reached the view");
        return;
    }
    QImage target(int(kPaneWidth), int(kPaneHeight), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        // Clearing the image each time means every iteration paints onto the same transparent
        // pixels.
        target.fill(Qt::transparent);
        QPainter p(&target);
        p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        preview.scene.render(&p, target.rect(), preview.scene.sceneRect());
        // Ending the painter flushes the drawing before DoNotOptimize reads the bits.
        p.end();
        benchmark::DoNotOptimize(target.constBits());
    }
}
BENCHMARK(BM_MirrorPaintFrame)->Unit(benchmark::kMillisecond);

// The session thread's share: one NV12 frame made into the picture the view draws.
void BM_MirrorConvertFrame(benchmark::State& state)
{
    // The frame is built once, outside the loop, so only the conversion is timed.
    const QVideoFrame frame = syntheticFrame(1);
    for (auto _ : state)
        benchmark::DoNotOptimize(platform::imageFromVideoFrame(frame));
}
BENCHMARK(BM_MirrorConvertFrame)->Unit(benchmark::kMillisecond);

// A capture layer whose camera is a thread sending converted frames at 30 per
// second through the real relay and event loop.
class SyntheticCapture : public FakeCapture {
public:
    explicit SyntheticCapture(std::shared_ptr<platform::Scheduler> scheduler) : relay_(std::move(scheduler)) {}
    int addFrameHandler(FrameHandler handler) override { return relay_.add(std::move(handler)); }
    void removeFrameHandler(int id) override { relay_.remove(id); }
    QImage currentFrame() const override { return relay_.current(); }
    // Work handed to the session queue is dropped here.
    void sessionQueue(std::function<void()>) override {}
    // relay_ is public so that the source thread can post to it directly.
    platform::FrameRelay relay_;
};

// The main thread's share of 30 frames a second, painted into a window (target: under 10 % of one core).
void BM_MirrorMainThreadAt30Fps(benchmark::State& state)
{
    testenv::installFakes();
    auto scheduler = std::make_shared<platform::QtScheduler>();
    auto capture = std::make_shared<SyntheticCapture>(scheduler);
    // This is installed after installFakes and before CameraManager is built, so the camera picks
    // up this capture.
    platform::install<platform::Capture>(capture);
    CameraManager camera;
    PreviewScene preview(camera);
    QGraphicsView window(&preview.scene);
    window.setFrameShape(QFrame::NoFrame);
    window.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    window.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    window.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    window.resize(int(kPaneWidth), int(kPaneHeight));
    window.show();
    // Handles the events queued by show() before any measurement starts.
    QCoreApplication::processEvents();

    double share = 0;
    int painted = 0;
    for (auto _ : state) {
        // The flag is atomic because the source thread reads it while the main thread sets it.
        std::atomic<bool> stop{false};
        std::thread source([&capture, &stop] {
            auto next = std::chrono::steady_clock::now();
            for (int n = 0; !stop; ++n) {
                // The conversion runs on the source thread, so its cost stays out of the main
                // thread's CPU figure.
                capture->relay_.post(platform::imageFromVideoFrame(syntheticFrame(n)));
                // Sleeping until an absolute deadline keeps the average period at 33333 µs even
                // when a conversion takes longer, because lateness does not add up.
                next += std::chrono::microseconds(33333);
                std::this_thread::sleep_until(next);
            }
        });
        int frames = 0;
        // Only frames that reach the main thread's handler after this line are counted.
        const int handler = capture->addFrameHandler([&frames](const QImage&) { ++frames; });
        QElapsedTimer wall;
        wall.start();
        const qint64 cpuStart = bench::threadCpuNs();
        QEventLoop loop;
        scheduler->after(2.0, [&loop] { loop.quit(); });
        loop.exec();
        // threadCpuNs reads this thread's own CPU clock, so the source thread's work is not
        // included.
        const double cpuMs = double(bench::threadCpuNs() - cpuStart) / 1e6;
        const double wallMs = double(wall.elapsed());
        stop = true;
        source.join();
        capture->removeFrameHandler(handler);
        // Handles events that were still queued when the source stopped.
        QCoreApplication::processEvents();
        // Each iteration overwrites the result, so the counters report the last run; for example
        // 150 ms of CPU over 2000 ms of wall time gives 7.5 %.
        share = 100.0 * cpuMs / wallMs;
        painted = frames;
        state.SetIterationTime(wallMs / 1000.0);
    }
    state.counters["main_thread_pct"] = share;
    // Frames are counted over a 2-second window: 58 frames gives 29 per second.
    state.counters["frames_per_s"] = painted / 2.0;
    // Puts a plain FakeCapture back so later benchmarks do not keep this capture and its relay.
    platform::install<platform::Capture>(std::make_shared<FakeCapture>());
}
BENCHMARK(BM_MirrorMainThreadAt30Fps)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

} // namespace
