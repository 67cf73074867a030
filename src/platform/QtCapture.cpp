#include "platform/QtCapture.h"

#include <QAudioDevice>
#include <QAudioInput>
#include <QCamera>
#include <QCameraDevice>
#include <QFileInfo>
#include <QMediaCaptureSession>
#include <QMediaDevices>

namespace platform {

namespace {
QCameraDevice frontCamera()
{
    const auto cameras = QMediaDevices::videoInputs();
    for (const QCameraDevice& camera : cameras) {
        if (camera.position() == QCameraDevice::FrontFace)
            return camera;
    }
    return QMediaDevices::defaultVideoInput();
}

// The backends name a camera by its device node where it has one.
bool mayOpen(const QCameraDevice& camera)
{
    const QString node = QString::fromUtf8(camera.id());
    return !node.startsWith(QLatin1String("/dev/")) || QFileInfo(node).isReadable();
}
} // namespace

QtCapture::QtCapture() = default;

QMediaCaptureSession* QtCapture::session()
{
    // Made on first use, so start-up does not load the media backend.
    if (!session_)
        session_ = std::make_unique<QMediaCaptureSession>();
    return session_.get();
}

QtCapture::~QtCapture() = default;

Capture::Authorization QtCapture::authorizationStatus(Media media) const
{
    if (media == Media::video) {
        const QCameraDevice camera = frontCamera();
        if (!camera.isNull() && !mayOpen(camera))
            return Authorization::denied;
    }
    return Authorization::authorized;
}

void QtCapture::requestAccess(Media media, std::function<void(bool)> completion)
{
    completion(authorizationStatus(media) == Authorization::authorized);
}

Capture::InputOutcome QtCapture::addCameraInput()
{
    InputOutcome outcome;
    const QCameraDevice device = frontCamera();
    if (device.isNull())
        return outcome;
    outcome.deviceFound = true;
    if (camera_)
        return outcome; // the session takes one camera
    if (!mayOpen(device)) {
        outcome.error = QStringLiteral("Permission denied: ") + QString::fromUtf8(device.id());
        return outcome;
    }
    camera_ = std::make_unique<QCamera>(device);
    session()->setCamera(camera_.get());
    outcome.added = true;
    return outcome;
}

Capture::InputOutcome QtCapture::addMicrophoneInput()
{
    InputOutcome outcome;
    const auto device = QMediaDevices::defaultAudioInput();
    if (device.isNull())
        return outcome;
    outcome.deviceFound = true;
    if (microphone_)
        return outcome;
    microphone_ = std::make_unique<QAudioInput>(device);
    session()->setAudioInput(microphone_.get());
    outcome.added = true;
    return outcome;
}

void QtCapture::startRunning()
{
    if (camera_)
        camera_->start();
}

void QtCapture::stopRunning()
{
    if (camera_)
        camera_->stop();
}

bool QtCapture::isRunning() const
{
    return camera_ && camera_->isActive();
}

} // namespace platform
