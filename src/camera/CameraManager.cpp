#include "camera/CameraManager.h"

#include "platform/Capture.h"
#include "platform/FileOperations.h"
#include "platform/Log.h"
#include "platform/Platform.h"
#include "platform/Scheduler.h"
#include "platform/Sounds.h"
#include "platform/UserDirs.h"

#include <QDir>
#include <QPointer>

#include <algorithm>
#include <cmath>

using platform::Capture;

CameraManager::CameraManager() : capture_(platform::shared<Capture>())
{
    capture_->setErrorHandler([](Capture::Media media, const QString& error) {
        platform::log((media == Capture::Media::video ? QStringLiteral("Camera Input Error: ")
                                                      : QStringLiteral("Audio Input Error: "))
            + error);
    });
    checkPermission();
    checkMicrophonePermission();
}

CameraManager::~CameraManager()
{
    *alive_ = false;
}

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

// The queue is the session's own, and the session runs what it holds before
// it goes: the work needs no share in it. A share would keep the session past
// its ordered end at quit, to go later where its thread can no longer be told.
void CameraManager::onSessionQueue(std::function<void()> work)
{
    capture_->sessionQueue(std::move(work));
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
        // The answer may come on any thread; setupAudio only queues work.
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
    onSessionQueue([capture = capture_.get()] {
        const auto outcome = capture->addCameraInput();
        if (outcome.error)
            platform::log(QStringLiteral("Camera Input Error: ") + *outcome.error);
    });
}

void CameraManager::setupAudio()
{
    onSessionQueue([capture = capture_.get(), alive = std::weak_ptr<bool>(alive_), self = this] {
        const auto outcome = capture->addMicrophoneInput();
        if (outcome.error) {
            platform::log(QStringLiteral("Audio Input Error: ") + *outcome.error);
            return;
        }
        if (!outcome.deviceFound)
            return;
        capture->addAudioOutput([alive, self](const platform::AudioBuffer& buffer) {
            const auto level = captureOutput(buffer);
            if (!level)
                return;
            platform::get<platform::Scheduler>().async([alive, self, level = *level] {
                if (const auto token = alive.lock(); token && *token)
                    self->setAudioLevel(level);
            });
        });
    });
}

std::optional<float> CameraManager::captureOutput(const platform::AudioBuffer& buffer)
{
    if (buffer.format.sampleRate <= 0 || buffer.format.channelCount <= 0)
        return std::nullopt;
    if (buffer.frameLength <= 0 || buffer.floatChannelData.empty())
        return std::nullopt;
    return calculateRMS(buffer);
}

float CameraManager::calculateRMS(const platform::AudioBuffer& buffer)
{
    double sum = 0;
    size_t count = 0;
    for (int c = 0; c < buffer.format.channelCount; ++c) {
        const float* samples = buffer.channel(c);
        if (!samples)
            continue;
        for (int i = 0; i < buffer.frameLength; ++i) {
            const double s = std::isfinite(samples[i]) ? samples[i] : 0.0;
            sum += s * s;
        }
        count += size_t(buffer.frameLength);
    }
    if (count == 0)
        return 0;
    return static_cast<float>(std::clamp(std::sqrt(sum / double(count)), 0.0, 1.0));
}

void CameraManager::capturePhoto()
{
    platform::log(QStringLiteral("CameraManager: Photo Capture Disabled due to Crash"));
}

void CameraManager::photoOutput(const std::optional<QByteArray>& fileDataRepresentation)
{
    if (!fileDataRepresentation)
        return;
    const auto pictures = platform::picturesFolder();
    if (!pictures) {
        platform::log(QStringLiteral("CameraManager: Photo not saved: no Pictures folder"));
        return;
    }
    const QString folder = QDir(*pictures).filePath(QStringLiteral("ZORIM"));
    auto& files = platform::get<platform::FileOperations>();
    files.makeFolder(folder);
    const QDateTime now = platform::get<platform::Scheduler>().now().toLocalTime();
    const QString path = QDir(folder).filePath(
        QStringLiteral("Selfie_") + now.toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss")) + QStringLiteral(".jpg"));
    if (const auto error = files.writeNew(path, *fileDataRepresentation)) {
        platform::log(QStringLiteral("CameraManager: Photo not saved: ") + error->description);
        return;
    }
    const QUrl url = QUrl::fromLocalFile(path);
    platform::get<platform::Scheduler>().async([alive = std::weak_ptr<bool>(alive_), self = this, url] {
        const auto token = alive.lock();
        if (!token || !*token)
            return;
        platform::get<platform::Sounds>().play(QStringLiteral("Tink"));
        if (self->onPhotoCaptured)
            self->onPhotoCaptured(url);
    });
}

void CameraManager::start()
{
    onSessionQueue([capture = capture_.get()] {
        if (!capture->isRunning())
            capture->startRunning();
    });
}

void CameraManager::stop()
{
    onSessionQueue([capture = capture_.get()] {
        if (capture->isRunning())
            capture->stopRunning();
    });
}
