/*
 * Checks CameraManager against the fake capture, scheduler, sound and file layers. Each test
 * builds a manager, lets queued work run with runPending, and then reads the fake's counters, its
 * operation list, the log lines and the published values. Session setup, start and stop must wait
 * for the scheduler. Permission answers, audio levels and photo reports must reach the main queue
 * only on a later runPending. The level is checked as a static function on hand-built buffers, and
 * the photo handler is called directly through a fixture because photo capture stays off.
 */
#include "FakeDesktop.h"
#include "FakeFileOperations.h"
#include "FakeScheduler.h"
#include "FakeSounds.h"
#include "TestPlatform.h"

#include "camera/CameraManager.h"
#include "platform/UserDirs.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

using Authorization = platform::Capture::Authorization;
using Media = platform::Capture::Media;

namespace {
// frameLength is the sample count divided by the channel count, so 9600 samples in two channels
// give 4800 frames. Zero channels give zero frames instead of a division by zero.
platform::AudioBuffer buffer(std::vector<float> samples, int channels = 1, double rate = 48000)
{
    platform::AudioBuffer b;
    b.format = {rate, channels};
    b.frameLength = channels > 0 ? int(samples.size()) / channels : 0;
    b.floatChannelData = std::move(samples);
    return b;
}

// 4800 frames of 440 Hz at 48000 are exactly 44 periods, so the root mean square of amplitude A is
// A / sqrt(2). For example, 0.5 gives about 0.3536.
std::vector<float> sine(int frames, float amplitude)
{
    std::vector<float> s(size_t(frames), 0.0f);
    for (int i = 0; i < frames; ++i)
        s[size_t(i)] = amplitude * float(std::sin(2 * std::numbers::pi * 440 * i / 48000.0));
    return s;
}
} // namespace

TEST(CameraManager, AccessDecidesThePermissionAndTheCameraInput)
{
    const struct {
        Authorization status;
        bool granted;
        int inputs;
    } cases[] = {
        {Authorization::authorized, true, 1},
        {Authorization::denied, false, 0},
        {Authorization::restricted, false, 0},
    };
    // Each case installs fresh fakes so the counters start at zero. Audio access is left
    // unchanged, so the microphone and its output are expected in every case, and only authorized
    // video access adds a camera.
    for (const auto& c : cases) {
        testenv::installFakes();
        testenv::capture().videoAccess = c.status;
        CameraManager camera;
        EXPECT_EQ(camera.permissionGranted(), c.granted);
        EXPECT_EQ(testenv::capture().cameraInputs, 0) << "configured on the session queue, not inline";
        // Running the queued configuration is what adds the inputs.
        testenv::scheduler().runPending();
        EXPECT_EQ(testenv::capture().cameraInputs, c.inputs);
        EXPECT_EQ(testenv::capture().microphoneInputs, 1);
        EXPECT_EQ(testenv::capture().audioOutputs, 1);
    }
}

// Both access kinds are undecided, so two requests go out. The expectations below show that the
// first answer is taken for the camera and the second for the microphone.
TEST(CameraManager, UndecidedAccessIsAskedAndTheAnswerLandsOnTheMainQueue)
{
    testenv::capture().videoAccess = Authorization::notDetermined;
    testenv::capture().audioAccess = Authorization::notDetermined;
    CameraManager camera;
    ASSERT_EQ(testenv::capture().requests.size(), 2u);
    testenv::capture().answer(true);
    // The answer is posted to the main queue, so the permission stays false until runPending.
    EXPECT_FALSE(camera.permissionGranted()) << "set after the hop to the main queue";
    testenv::capture().answer(false);
    testenv::scheduler().runPending();
    EXPECT_TRUE(camera.permissionGranted());
    EXPECT_EQ(testenv::capture().cameraInputs, 1);
    EXPECT_EQ(testenv::capture().microphoneInputs, 0);
    EXPECT_EQ(testenv::capture().audioOutputs, 0) << "no microphone, no audio output";
}

// The inner block destroys the first manager before the fakes are reinstalled for the
// failing-input half.
TEST(CameraManager, MissingDevicesAreSkippedQuietlyAndInputErrorsLogged)
{
    testenv::capture().hasCamera = false;
    testenv::capture().hasMicrophone = false;
    {
        CameraManager camera;
        testenv::scheduler().runPending();
        EXPECT_TRUE(testenv::logLines().isEmpty());
        EXPECT_EQ(testenv::capture().audioOutputs, 0);
    }
    testenv::installFakes();
    // Every input now fails. Each failure is logged with its kind, and the failed microphone adds
    // no audio output.
    testenv::capture().inputError = QStringLiteral("busy");
    CameraManager camera;
    testenv::scheduler().runPending();
    EXPECT_EQ(testenv::logLines(), QStringList({"Camera Input Error: busy", "Audio Input Error: busy"}));
    EXPECT_EQ(testenv::capture().audioOutputs, 0) << "a failed microphone input adds nothing else";
}

// The extra checkPermission queues a second camera step that adds no second input. Repeated starts
// and stops are each recorded, in call order.
TEST(CameraManager, ConfigurationIsAdditiveAndSessionWorkRunsInOrderOnItsQueue)
{
    CameraManager camera;
    camera.checkPermission();
    camera.start();
    camera.start();
    camera.stop();
    camera.stop();
    camera.start();
    EXPECT_TRUE(testenv::capture().operations.isEmpty()) << "every call returns at once";
    testenv::scheduler().runPending();
    EXPECT_EQ(testenv::capture().operations,
        QStringList({"camera", "microphone", "output", "camera", "start", "stop", "start"}));
    EXPECT_EQ(testenv::capture().cameraInputs, 1) << "the second check adds no second camera";

    // Each call logs the disabled message again and plays no sound.
    camera.capturePhoto();
    camera.capturePhoto();
    EXPECT_EQ(testenv::logLines().count("CameraManager: Photo Capture Disabled due to Crash"), 2);
    EXPECT_TRUE(testenv::sounds().played.isEmpty());
}

TEST(CameraManager, TheLevelIsTheRootMeanSquareOfTheSamples)
{
    // Every other sample is NaN. NaN counts as zero, so 512 ones over 1024 samples give a mean
    // square of 0.5.
    std::vector<float> halfNaN(1024, 1.0f);
    for (size_t i = 0; i < halfNaN.size(); i += 2)
        halfNaN[i] = std::nanf("");
    const struct {
        const char* name;
        platform::AudioBuffer buffer;
        std::optional<float> level;
    } cases[] = {
        {"silence", buffer(std::vector<float>(1024, 0.0f)), 0.0f},
        {"full-scale sine", buffer(sine(4800, 1.0f)), float(std::sqrt(0.5))},
        {"stereo, one channel silent", buffer([] {
             auto s = sine(4800, 1.0f);
             // Zeros fill the second 4800 samples, so the mean square over all 9600 is 2400 / 9600
             // = 0.25 and the level is 0.5.
             s.resize(9600, 0.0f);
             return s;
         }(), 2), 0.5f},
        {"NaN counts as silence", buffer(halfNaN), float(std::sqrt(0.5))},
        {"infinity is no overflow", buffer({INFINITY, -INFINITY, 1, 1}), float(std::sqrt(0.5))},
        {"no format", buffer({1, 1}, 1, 0), std::nullopt},
        {"no channels", buffer({1, 1}, 0), std::nullopt},
        {"no samples", buffer({}), std::nullopt},
    };
    for (const auto& c : cases) {
        const auto level = CameraManager::captureOutput(c.buffer);
        ASSERT_EQ(level.has_value(), c.level.has_value()) << c.name;
        if (level) {
            EXPECT_NEAR(*level, *c.level, 1e-3) << c.name;
        }
    }
}

// Samples sent before start publish nothing. After start, the 0.5 sine publishes 0.5 / sqrt(2) on
// the main queue.
TEST(CameraManager, MicrophoneSamplesPublishTheLevelOnTheMainQueueOnlyWhileRunning)
{
    CameraManager camera;
    testenv::scheduler().runPending();
    testenv::capture().sendSamples(buffer(sine(4800, 0.5f)));
    testenv::scheduler().runPending();
    EXPECT_EQ(camera.audioLevel(), 0.0f) << "the session is not running";

    camera.start();
    testenv::scheduler().runPending();
    testenv::capture().sendSamples(buffer(sine(4800, 0.5f)));
    testenv::scheduler().runPending();
    EXPECT_NEAR(camera.audioLevel(), 0.3536, 1e-3);
}

// A busy camera is logged and left closed, and the next start opens it again. Unplugging both
// devices logs each one and clears the current frame.
TEST(CameraManager, DeviceFailuresWhileRunningAreLoggedAndTheNextStartTriesAgain)
{
    CameraManager camera;
    testenv::capture().cameraBusy = true;
    camera.start();
    testenv::scheduler().runPending();
    EXPECT_TRUE(testenv::logged("Camera Input Error: Device or resource busy"));
    EXPECT_FALSE(testenv::capture().cameraOpen);

    testenv::capture().cameraBusy = false;
    camera.start();
    testenv::scheduler().runPending();
    EXPECT_TRUE(testenv::capture().cameraOpen) << "no longer busy: the next opening shows the picture";

    testenv::capture().sendFrame(QImage(4, 4, QImage::Format_RGB32));
    testenv::scheduler().runPending();
    EXPECT_FALSE(camera.session().currentFrame().isNull());
    testenv::capture().unplug(Media::video);
    testenv::capture().unplug(Media::audio);
    testenv::scheduler().runPending();
    EXPECT_TRUE(testenv::logged("Camera Input Error: The camera \"Fake Camera\" was disconnected"));
    EXPECT_TRUE(testenv::logged("Audio Input Error: The audio input device was disconnected"));
    EXPECT_TRUE(camera.session().currentFrame().isNull()) << "no frozen last picture";
    camera.stop();
    testenv::scheduler().runPending();
    EXPECT_FALSE(testenv::capture().running);
}

// The photo handler is not reached while photo capture stays off; it is tested on its own.
class PhotoHandler : public testing::Test {
protected:
    // Removing the ZORIM folder makes each test start with no saved photos. runPending flushes the
    // work queued by construction before the test drives photoOutput.
    PhotoHandler()
    {
        QDir(folder()).removeRecursively();
        camera.onPhotoCaptured = [this](const QUrl& url) { reported << url; };
        testenv::scheduler().runPending();
    }
    QString folder() const { return QDir(*platform::picturesFolder()).filePath(QStringLiteral("ZORIM")); }

    CameraManager camera;
    QList<QUrl> reported;
};

// The bytes are written unchanged to a Selfie_ name ending in .jpg inside the folder. The Tink
// sound plays, and the file URL is reported on the main queue.
TEST_F(PhotoHandler, ASavedPhotoSoundsAndIsReportedOnTheMainQueue)
{
    camera.photoOutput(QByteArray("jpeg bytes"));
    EXPECT_TRUE(reported.isEmpty()) << "reported on the main queue";
    testenv::scheduler().runPending();
    ASSERT_EQ(reported.size(), 1);
    const QString path = reported.first().toLocalFile();
    EXPECT_TRUE(path.startsWith(folder() + QStringLiteral("/Selfie_"))) << path.toStdString();
    EXPECT_TRUE(path.endsWith(QStringLiteral(".jpg")));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("jpeg bytes"));
    EXPECT_EQ(testenv::sounds().played, QStringList({"Tink"}));
}

// Missing data and a write refused with EACCES together leave a single "Photo not saved" log line,
// with no sound and no report.
TEST_F(PhotoHandler, AFailedSaveNeitherSoundsNorReportsAndNeverReplacesAFile)
{
    camera.photoOutput(std::nullopt);
    testenv::fileOperations().failWith = EACCES;
    camera.photoOutput(QByteArray("lost"));
    testenv::scheduler().runPending();
    EXPECT_TRUE(reported.isEmpty());
    EXPECT_TRUE(testenv::sounds().played.isEmpty());
    EXPECT_EQ(testenv::logLines().size(), 1);
    EXPECT_TRUE(testenv::logLines().value(0).startsWith(QStringLiteral("CameraManager: Photo not saved: ")));

    // Two photos within one second share a name: the first stays as it was.
    testenv::fileOperations().failWith = 0;
    // Both photos fall in the same second and share a name. The second write does not replace the
    // file, so there is only one report, one sound and the first bytes.
    camera.photoOutput(QByteArray("first"));
    camera.photoOutput(QByteArray("second"));
    testenv::scheduler().runPending();
    ASSERT_EQ(reported.size(), 1);
    QFile file(reported.first().toLocalFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("first"));
    EXPECT_EQ(testenv::sounds().played.size(), 1);
}
