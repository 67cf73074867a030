/*
 * Tests the Qt capture layer and the frame conversion. Camera authorization is derived from the
 * device nodes in a folder. Session work runs on a thread of its own, and the capture may be
 * destroyed while its microphone still delivers. platform::imageFromVideoFrame turns each camera
 * pixel layout into the colour it carries, checked with small one-colour frames built by
 * solidFrame.
 */
#include "PrivateSoundServer.h"
#include "TestPlatform.h"

#include "platform/QtCapture.h"
#include "platform/QtScheduler.h"
#include "platform/VideoFrameImage.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <QVideoFrame>
#include <QVideoFrameFormat>

#include <atomic>
#include <cstring>
#include <functional>

#include <gtest/gtest.h>

#include <unistd.h>

using platform::Capture;
using platform::QtCapture;

TEST(QtCapture, CameraAccessFollowsTheVideoDeviceNodes)
{
    // nodes are files created with the given permissions; an empty permission set leaves a file
    // that only the superuser can open.
    const struct {
        const char* name;
        std::vector<std::pair<const char*, QFile::Permissions>> nodes;
        Capture::Authorization access;
        bool needsNonRoot;
    } cases[] = {
        {"no camera: nothing to deny", {}, Capture::Authorization::authorized, false},
        {"a node this user may open", {{"video0", QFile::ReadOwner | QFile::WriteOwner}}, Capture::Authorization::authorized,
            false},
        {"nodes of another group only", {{"video0", {}}, {"video1", {}}}, Capture::Authorization::denied, true},
        {"one of them is open to us", {{"video0", {}}, {"video1", QFile::ReadOwner | QFile::WriteOwner}},
            Capture::Authorization::authorized, false},
        {"other devices do not count", {{"snd", {}}}, Capture::Authorization::authorized, false},
    };
    for (const auto& c : cases) {
        if (c.needsNonRoot && ::geteuid() == 0)
            continue; // the superuser may open anything
        // Each case gets a fresh folder, so nodes from earlier cases do not count.
        const QString dev = testenv::makeTempDir(QStringLiteral("dev"));
        for (const auto& [name, permissions] : c.nodes) {
            QFile node(QDir(dev).filePath(QString::fromLatin1(name)));
            ASSERT_TRUE(node.open(QIODevice::WriteOnly));
            node.close();
            node.setPermissions(permissions);
        }
        // Only nodes named like video devices count: none at all, or only snd, gives authorized,
        // and one node this user can open is enough.
        EXPECT_EQ(QtCapture::videoAccess(dev), c.access) << c.name;
    }
}

TEST(QtCapture, SessionWorkRunsOffTheMainThreadAndTheLayerGoesQuietly)
{
    // A real QtScheduler, so the session queue runs on a thread other than the test's.
    auto scheduler = std::make_shared<platform::QtScheduler>();
    const QString dev = testenv::makeTempDir(QStringLiteral("nodev"));
    // Written on the session's thread while the main thread polls them.
    std::atomic<bool> done{false};
    std::atomic<Qt::HANDLE> worker{nullptr};
    {
        // The capture is destroyed at the end of this block, before the thread ids are compared.
        QtCapture capture(scheduler, dev);
        EXPECT_EQ(capture.authorizationStatus(Capture::Media::video), Capture::Authorization::authorized);
        // nodev holds no video nodes, so camera access is authorized while the inputs may find no
        // device; done is set only if the session reports not running after stopRunning.
        capture.sessionQueue([&] {
            worker = QThread::currentThreadId();
            capture.addCameraInput();
            capture.addMicrophoneInput();
            capture.addAudioOutput([](const platform::AudioBuffer&) {});
            capture.startRunning();
            capture.stopRunning();
            done = !capture.isRunning();
        });
        // Waits up to 20 s for the session thread, processing events meanwhile.
        EXPECT_TRUE(QTest::qWaitFor([&] { return done.load(); }, 20000));
    }
    EXPECT_NE(worker.load(), QThread::currentThreadId());
}

// The session going while its microphone delivers, as at the end of the
// program with the mirror open, ends quietly.
TEST(QtCaptureDeathTest, GoingWhileTheMicrophoneRunsEndsCleanly)
{
    // The session is started and never stopped; the capture leaves scope once audio is heard or
    // after 20 s, whichever comes first.
    testenv::expectCleanEndWhileListening([](std::atomic<bool>& heard) {
        QtCapture capture(std::make_shared<platform::QtScheduler>(), testenv::makeTempDir(QStringLiteral("nodev")));
        capture.sessionQueue([&] {
            capture.addMicrophoneInput();
            capture.addAudioOutput([&](const platform::AudioBuffer&) { heard = true; });
            capture.startRunning();
        });
        (void)QTest::qWaitFor([&] { return heard.load(); }, 20000);
    });
}

namespace {
// A frame of one colour in a pixel format, from its Y, U and V (or its RGB for packed RGB).
QVideoFrame solidFrame(QVideoFrameFormat::PixelFormat format, int y, int u, int v)
{
    // A 4 x 4 frame; fill writes row r of a plane at bits + r * bytesPerLine, since a plane's
    // stride may be wider than its pixels.
    QVideoFrame frame(QVideoFrameFormat(QSize(4, 4), format));
    EXPECT_TRUE(frame.map(QVideoFrame::WriteOnly));
    using PF = QVideoFrameFormat::PixelFormat;
    const auto fill = [&frame](int plane, int rows, std::function<void(uchar*, int)> row) {
        for (int r = 0; r < rows; ++r)
            row(frame.bits(plane) + r * frame.bytesPerLine(plane), r);
    };
    switch (format) {
    // NV12: a full-size Y plane, then one plane of interleaved U,V pairs at half width and height,
    // two pairs on each of two rows.
    case PF::Format_NV12:
        fill(0, 4, [y](uchar* p, int) { std::fill(p, p + 4, uchar(y)); });
        fill(1, 2, [u, v](uchar* p, int) {
            for (int i = 0; i < 2; ++i) {
                p[2 * i] = uchar(u);
                p[2 * i + 1] = uchar(v);
            }
        });
        break;
    // YUV420P: separate U and V planes, each 2 x 2.
    case PF::Format_YUV420P:
        fill(0, 4, [y](uchar* p, int) { std::fill(p, p + 4, uchar(y)); });
        fill(1, 2, [u](uchar* p, int) { std::fill(p, p + 2, uchar(u)); });
        fill(2, 2, [v](uchar* p, int) { std::fill(p, p + 2, uchar(v)); });
        break;
    // YUYV packs two pixels into four bytes that share one U and one V, in the order Y U Y V; two
    // groups make a row of four pixels.
    case PF::Format_YUYV:
        fill(0, 4, [y, u, v](uchar* p, int) {
            for (int i = 0; i < 2; ++i) {
                p[4 * i] = uchar(y);
                p[4 * i + 1] = uchar(u);
                p[4 * i + 2] = uchar(y);
                p[4 * i + 3] = uchar(v);
            }
        });
        break;
    // UYVY is the same packing in the order U Y V Y.
    case PF::Format_UYVY:
        fill(0, 4, [y, u, v](uchar* p, int) {
            for (int i = 0; i < 2; ++i) {
                p[4 * i] = uchar(u);
                p[4 * i + 1] = uchar(y);
                p[4 * i + 2] = uchar(v);
                p[4 * i + 3] = uchar(y);
            }
        });
        break;
    default: // BGRX8888: y, u, v stand for r, g, b
        fill(0, 4, [y, u, v](uchar* p, int) {
            for (int i = 0; i < 4; ++i) {
                // The word is copied in host byte order, which on a little-endian host lays out b,
                // g, r and then 0xff.
                const quint32 pixel = 0xff000000u | quint32(y) << 16 | quint32(u) << 8 | quint32(v);
                std::memcpy(p + 4 * i, &pixel, 4);
            }
        });
        break;
    }
    frame.unmap();
    return frame;
}
} // namespace

TEST(VideoFrameImage, CameraLayoutsBecomeTheColoursTheyCarry)
{
    using PF = QVideoFrameFormat::PixelFormat;
    // Video-range red: Y 81, U 90, V 240.
    for (PF format : {PF::Format_NV12, PF::Format_YUV420P, PF::Format_YUYV, PF::Format_UYVY}) {
        // Red is read at the far corner, so the last row and column are converted too, not only
        // the first pixel.
        const QImage red = platform::imageFromVideoFrame(solidFrame(format, 81, 90, 240));
        ASSERT_EQ(red.size(), QSize(4, 4)) << int(format);
        const QColor c = red.pixelColor(3, 3);
        EXPECT_GT(c.red(), 245) << int(format);
        EXPECT_LT(c.green(), 10) << int(format);
        EXPECT_LT(c.blue(), 10) << int(format);
        // Y 16 and 235 with neutral chroma 128 are video-range black and white, read at other
        // positions in the frame.
        EXPECT_EQ(QColor(platform::imageFromVideoFrame(solidFrame(format, 16, 128, 128)).pixel(0, 0)), QColor(Qt::black));
        EXPECT_EQ(QColor(platform::imageFromVideoFrame(solidFrame(format, 235, 128, 128)).pixel(1, 2)), QColor(Qt::white));
    }
    // Packed RGB comes through with its channel values unchanged.
    const QImage rgb = platform::imageFromVideoFrame(solidFrame(PF::Format_BGRX8888, 10, 200, 30));
    EXPECT_EQ(QColor(rgb.pixel(2, 2)), QColor(10, 200, 30));
    EXPECT_TRUE(platform::imageFromVideoFrame(QVideoFrame()).isNull()) << "an invalid frame is no picture";
}
