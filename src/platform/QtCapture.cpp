#include "platform/QtCapture.h"

#include "platform/AudioSamples.h"
#include "platform/HandOver.h"
#include "platform/VideoFrameImage.h"

#include <QAudioSource>
#include <QCamera>
#include <QCameraDevice>
#include <QCoreApplication>
#include <QDir>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QThread>
#include <QVideoSink>

#include <algorithm>

#include <unistd.h>

namespace platform {

namespace {
constexpr int kSampleFrames = 1024;

QCameraDevice frontCamera()
{
    const auto cameras = QMediaDevices::videoInputs();
    for (const QCameraDevice& camera : cameras) {
        if (camera.position() == QCameraDevice::FrontFace)
            return camera;
    }
    return QMediaDevices::defaultVideoInput();
}

// Permission only: nothing is opened, so a camera in use elsewhere or a slow
// driver costs nothing here.
bool mayOpen(const QByteArray& node)
{
    return ::access(node.constData(), R_OK | W_OK) == 0;
}
} // namespace

QtCapture::QtCapture(std::shared_ptr<Scheduler> scheduler, QString deviceFolder)
    : deviceFolder_(std::move(deviceFolder)), relay_(std::move(scheduler))
{
    context_ = new QObject;
    context_->moveToThread(thread_.thread());
    QObject::connect(thread_.thread(), &QThread::finished, context_, &QObject::deleteLater);
}

QtCapture::~QtCapture()
{
    thread_.stop(context_, [this] { teardown(); });
}

Capture::Authorization QtCapture::videoAccess(const QString& deviceFolder)
{
    const QDir folder(deviceFolder);
    const QStringList nodes = folder.entryList({QStringLiteral("video*")}, QDir::System | QDir::Files | QDir::NoDotAndDotDot);
    if (nodes.isEmpty())
        return Authorization::authorized;
    for (const QString& node : nodes) {
        if (mayOpen(QFile::encodeName(folder.filePath(node))))
            return Authorization::authorized;
    }
    return Authorization::denied;
}

Capture::Authorization QtCapture::authorizationStatus(Media media) const
{
    return media == Media::video ? videoAccess(deviceFolder_) : Authorization::authorized;
}

void QtCapture::requestAccess(Media media, std::function<void(bool)> completion)
{
    completion(authorizationStatus(media) == Authorization::authorized);
}

void QtCapture::sessionQueue(std::function<void()> work)
{
    postTo(context_, std::move(work));
}

void QtCapture::setErrorHandler(ErrorHandler handler)
{
    std::lock_guard lock(handlerMutex_);
    errorHandler_ = std::move(handler);
}

void QtCapture::fail(Media media, const QString& error)
{
    ErrorHandler handler;
    {
        std::lock_guard lock(handlerMutex_);
        handler = errorHandler_;
    }
    if (handler)
        handler(media, error);
}

QMediaCaptureSession* QtCapture::session()
{
    // Made on first use, so start-up does not load the media backend.
    if (!session_) {
        session_ = new QMediaCaptureSession(context_);
        sink_ = new QVideoSink(context_);
        // Whatever thread the backend delivers on: keep the newest frame, convert it here.
        QObject::connect(sink_, &QVideoSink::videoFrameChanged, context_, [this](const QVideoFrame& f) { frameArrived(f); },
            Qt::DirectConnection);
        session_->setVideoSink(sink_);
        devices_ = new QMediaDevices(context_);
        QObject::connect(devices_, &QMediaDevices::videoInputsChanged, context_, [this] { devicesChanged(); });
        QObject::connect(devices_, &QMediaDevices::audioInputsChanged, context_, [this] { devicesChanged(); });
    }
    return session_;
}

Capture::InputOutcome QtCapture::addCameraInput()
{
    // The device nodes answer for the camera here; the media back end, which
    // takes megabytes, loads when the session first runs.
    InputOutcome outcome;
    const QDir folder(deviceFolder_);
    const QStringList nodes = folder.entryList({QStringLiteral("video*")}, QDir::System | QDir::Files | QDir::NoDotAndDotDot);
    if (nodes.isEmpty())
        return outcome;
    outcome.deviceFound = true;
    if (cameraWanted_)
        return outcome; // the session takes one camera
    const bool mayOpenOne = std::any_of(
        nodes.begin(), nodes.end(), [&](const QString& node) { return mayOpen(QFile::encodeName(folder.filePath(node))); });
    if (!mayOpenOne) {
        outcome.error = QStringLiteral("Permission denied: ") + folder.filePath(nodes.first());
        return outcome;
    }
    cameraWanted_ = true;
    outcome.added = true;
    return outcome;
}

bool QtCapture::makeCamera()
{
    const QCameraDevice device = frontCamera();
    if (device.isNull())
        return false;
    camera_ = new QCamera(device, context_);
    QObject::connect(camera_, &QCamera::errorOccurred, context_, [this](QCamera::Error error, const QString& text) {
        if (error == QCamera::NoError)
            return;
        // A busy or broken camera: the session stops, the next start tries again.
        stopRunning();
        fail(Media::video, text.isEmpty() ? QStringLiteral("The camera failed") : text);
    });
    session()->setCamera(camera_);
    return true;
}

Capture::InputOutcome QtCapture::addMicrophoneInput()
{
    // Which microphone is the default is asked when the session runs, so that
    // a panel at rest loads no audio back end.
    InputOutcome outcome;
    outcome.deviceFound = true;
    outcome.added = !microphoneAdded_;
    microphoneAdded_ = true;
    return outcome;
}

bool QtCapture::addAudioOutput(SampleHandler handler)
{
    if (sampleHandler_)
        return false;
    sampleHandler_ = std::move(handler);
    return true;
}

void QtCapture::startRunning()
{
    if (running_)
        return;
    running_ = true;
    session();
    // The first run makes the camera; one that went away is looked for again.
    if (cameraWanted_ && !camera_)
        makeCamera();
    if (camera_)
        camera_->start();
    startMicrophone();
}

void QtCapture::stopRunning()
{
    if (!running_)
        return;
    running_ = false;
    if (camera_)
        camera_->stop();
    stopMicrophone();
    relay_.post(QImage());
}

void QtCapture::frameArrived(const QVideoFrame& frame)
{
    std::lock_guard lock(frameMutex_);
    pendingFrame_ = frame;
    if (convertQueued_)
        return;
    convertQueued_ = true;
    postTo(context_, [this] { convertFrame(); });
}

void QtCapture::convertFrame()
{
    QVideoFrame frame;
    {
        std::lock_guard lock(frameMutex_);
        frame = std::move(pendingFrame_);
        pendingFrame_ = QVideoFrame();
        convertQueued_ = false;
    }
    // A frame that was on its way when the session stopped shows nothing.
    if (!running_ || !frame.isValid())
        return;
    const QImage image = imageFromVideoFrame(frame);
    if (!image.isNull())
        relay_.post(image);
}

void QtCapture::startMicrophone()
{
    if (!microphoneAdded_ || !sampleHandler_ || source_)
        return;
    const QAudioDevice device = QMediaDevices::defaultAudioInput();
    if (device.isNull())
        return;
    const QAudioFormat format = readingFormat(device);
    sourceDevice_ = device;
    source_ = new QAudioSource(device, format, context_);
    QAudioSource* source = source_;
    QObject::connect(source, &QAudioSource::stateChanged, context_, [this, source](QAudio::State state) {
        if (source == source_ && state == QAudio::StoppedState && source->error() != QAudio::NoError) {
            const QString error = audioErrorText(source->error());
            stopMicrophone();
            fail(Media::audio, error);
        }
    });
    QIODevice* io = source->start();
    if (!io || source->error() != QAudio::NoError) {
        const QString error = audioErrorText(source->error() != QAudio::NoError ? source->error() : QAudio::OpenError);
        stopMicrophone();
        fail(Media::audio, error);
        return;
    }
    QObject::connect(io, &QIODevice::readyRead, context_, [this, io, source, format] {
        if (source != source_)
            return;
        std::vector<std::vector<float>> channels;
        deinterleave(io->readAll(), format, channels);
        if (channels.empty() || channels[0].empty())
            return;
        AudioBuffer buffer;
        buffer.format = {static_cast<double>(format.sampleRate()), format.channelCount()};
        buffer.frameLength = static_cast<int>(channels[0].size());
        buffer.floatChannelData.reserve(channels.size() * channels[0].size());
        for (const auto& channel : channels)
            buffer.floatChannelData.insert(buffer.floatChannelData.end(), channel.begin(), channel.end());
        sampleHandler_(buffer);
    });
    source->setBufferSize(kSampleFrames * format.bytesPerFrame());
}

void QtCapture::stopMicrophone()
{
    if (!source_)
        return;
    QAudioSource* source = source_;
    source_ = nullptr;
    source->disconnect(context_);
    source->stop();
    source->deleteLater();
}

void QtCapture::devicesChanged()
{
    if (camera_ && !QMediaDevices::videoInputs().contains(camera_->cameraDevice())) {
        const QString name = camera_->cameraDevice().description();
        session_->setCamera(nullptr);
        delete camera_;
        camera_ = nullptr;
        relay_.post(QImage());
        // The microphone goes on while the session runs without its camera.
        fail(Media::video, QStringLiteral("The camera \"%1\" was disconnected").arg(name));
    }
    if (source_ && !QMediaDevices::audioInputs().contains(sourceDevice_)) {
        stopMicrophone();
        fail(Media::audio, QStringLiteral("The audio input device was disconnected"));
    }
}

void QtCapture::teardown()
{
    stopRunning();
    // The microphone goes while this thread's loop still runs: a source left
    // for the thread's end takes the process down with it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (session_)
        session_->setCamera(nullptr);
    delete camera_;
    camera_ = nullptr;
    delete session_;
    session_ = nullptr;
    delete sink_;
    sink_ = nullptr;
}

} // namespace platform
