#include "camera/CameraManager.h"

#include "platform/Capture.h"
#include "platform/Log.h"
#include "platform/Platform.h"
#include "platform/Scheduler.h"

#include <QPointer>

using platform::Capture;

CameraManager::CameraManager() : capture_(platform::shared<Capture>())
{
    checkPermission();
    checkMicrophonePermission();
}

CameraManager::~CameraManager() = default;

void CameraManager::setPermissionGranted(bool value)
{
    permissionGranted_ = value;
    Q_EMIT permissionGrantedChanged();
    Q_EMIT changed();
}

void CameraManager::setAudioLevel(float value)
{
    audioLevel_ = value;
    Q_EMIT audioLevelChanged();
    Q_EMIT changed();
}

void CameraManager::onSessionQueue(std::function<void()> work)
{
    // The queued work keeps the capture layer alive, as the queue keeps the service.
    platform::get<platform::Scheduler>().async([capture = capture_, work = std::move(work)] { work(); });
}

void CameraManager::checkPermission()
{
    switch (capture_->authorizationStatus(Capture::Media::video)) {
    case Capture::Authorization::notDetermined: {
        QPointer<CameraManager> self(this);
        capture_->requestAccess(Capture::Media::video, [self](bool granted) {
            platform::get<platform::Scheduler>().async([self, granted] {
                if (!self)
                    return;
                self->setPermissionGranted(granted);
                if (granted)
                    self->setupSession();
            });
        });
        break;
    }
    case Capture::Authorization::authorized:
        setPermissionGranted(true);
        setupSession();
        break;
    case Capture::Authorization::restricted:
    case Capture::Authorization::denied:
        setPermissionGranted(false);
        break;
    }
}

void CameraManager::checkMicrophonePermission()
{
    switch (capture_->authorizationStatus(Capture::Media::audio)) {
    case Capture::Authorization::notDetermined: {
        QPointer<CameraManager> self(this);
        capture_->requestAccess(Capture::Media::audio, [self](bool granted) {
            if (granted && self)
                self->setupAudio();
        });
        break;
    }
    case Capture::Authorization::authorized:
        setupAudio();
        break;
    default:
        break;
    }
}

void CameraManager::setupSession()
{
    onSessionQueue([capture = capture_] {
        const auto outcome = capture->addCameraInput();
        if (outcome.error)
            platform::log(QStringLiteral("Camera Input Error: ") + *outcome.error);
    });
}

void CameraManager::setupAudio()
{
    onSessionQueue([capture = capture_] {
        const auto outcome = capture->addMicrophoneInput();
        if (outcome.error)
            platform::log(QStringLiteral("Audio Input Error: ") + *outcome.error);
    });
}

void CameraManager::capturePhoto()
{
    platform::log(QStringLiteral("CameraManager: Photo Capture Disabled due to Crash"));
}

void CameraManager::start()
{
    onSessionQueue([capture = capture_] {
        if (!capture->isRunning())
            capture->startRunning();
    });
}

void CameraManager::stop()
{
    onSessionQueue([capture = capture_] {
        if (capture->isRunning())
            capture->stopRunning();
    });
}
