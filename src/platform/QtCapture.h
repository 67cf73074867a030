#pragma once

#include "platform/Capture.h"
#include "platform/FrameRelay.h"
#include "platform/WorkerThread.h"

#include <QAudioDevice>
#include <QVideoFrame>

#include <memory>
#include <mutex>

class QAudioSource;
class QCamera;
class QMediaCaptureSession;
class QMediaDevices;
class QVideoSink;

namespace platform {

class Scheduler;

// Qt Multimedia over the desktop's video and audio devices, on a thread of its
// own that creates, drives and deletes every capture object: a camera that is
// slow to open, busy or gone never holds up the main thread. The media back
// end loads with the session's first run, not with its configuration. Frames leave the
// sink shared, become one picture on that thread and reach the main thread
// through a relay that keeps only the newest. Linux asks no per-application
// consent: camera access is denied only when video device nodes exist and
// this user may open none of them; no node at all is a machine without a
// camera, which simply adds no camera input.
class QtCapture : public Capture {
public:
    explicit QtCapture(std::shared_ptr<Scheduler> scheduler, QString deviceFolder = QStringLiteral("/dev"));
    ~QtCapture() override;

    // What the video device nodes in the folder say about camera access.
    static Authorization videoAccess(const QString& deviceFolder);

    Authorization authorizationStatus(Media media) const override;
    void requestAccess(Media media, std::function<void(bool)> completion) override;
    void sessionQueue(std::function<void()> work) override;
    InputOutcome addCameraInput() override;
    InputOutcome addMicrophoneInput() override;
    bool addAudioOutput(SampleHandler handler) override;
    void startRunning() override;
    void stopRunning() override;
    bool isRunning() const override { return running_; }
    void setErrorHandler(ErrorHandler handler) override;
    int addFrameHandler(FrameHandler handler) override { return relay_.add(std::move(handler)); }
    void removeFrameHandler(int id) override { relay_.remove(id); }
    QImage currentFrame() const override { return relay_.current(); }

private:
    // Session thread only, from here on.
    QMediaCaptureSession* session();
    bool makeCamera();
    void frameArrived(const QVideoFrame& frame);
    void convertFrame();
    void startMicrophone();
    void stopMicrophone();
    void devicesChanged();
    void fail(Media media, const QString& error);
    void teardown();

    QString deviceFolder_;
    FrameRelay relay_;
    WorkerThread thread_{QStringLiteral("sessionQueue")};
    QObject* context_ = nullptr;

    std::mutex handlerMutex_;
    ErrorHandler errorHandler_;

    // The newest frame from the sink, waiting for the session thread.
    std::mutex frameMutex_;
    QVideoFrame pendingFrame_;
    bool convertQueued_ = false;

    QMediaCaptureSession* session_ = nullptr;
    QMediaDevices* devices_ = nullptr;
    QCamera* camera_ = nullptr;
    QVideoSink* sink_ = nullptr;
    // The camera input was added; the camera itself is made when the session runs.
    bool cameraWanted_ = false;
    bool microphoneAdded_ = false;
    SampleHandler sampleHandler_;
    QAudioSource* source_ = nullptr;
    QAudioDevice sourceDevice_;
    bool running_ = false;
};

} // namespace platform
