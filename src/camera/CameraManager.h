#pragma once

#include <QByteArray>
#include <QObject>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace platform {
class Capture;
struct AudioBuffer;
} // namespace platform

// The capture service: camera and microphone access and the one capture
// session, configured, started and stopped in order on the session queue.
class CameraManager : public QObject {
    Q_OBJECT
public:
    CameraManager();
    ~CameraManager() override;

    // The capture session; never replaced.
    platform::Capture& session() const { return *capture_; }
    // For views that may outlive the service at shutdown.
    std::shared_ptr<platform::Capture> sharedSession() const { return capture_; }
    bool permissionGranted() const { return permissionGranted_; }
    void setPermissionGranted(bool value);
    float audioLevel() const { return audioLevel_; }
    void setAudioLevel(float value);

    // Called on the main queue with the file of a saved photo.
    std::function<void(const QUrl&)> onPhotoCaptured;

    void checkPermission();
    void checkMicrophonePermission();
    void setupSession();
    void setupAudio();
    void capturePhoto();
    // Each returns at once; the session queue starts it unless it runs, or stops it if it runs.
    void start();
    void stop();

    // The level an audio buffer publishes; none for a buffer without format,
    // channels or samples.
    static std::optional<float> captureOutput(const platform::AudioBuffer& buffer);
    // Root mean square of every sample, 0 to 1; samples that are not finite count as silence.
    static float calculateRMS(const platform::AudioBuffer& buffer);
    // A finished photo: saved under Pictures/ZORIM without replacing anything;
    // the sound and the report follow only a saved file.
    void photoOutput(const std::optional<QByteArray>& fileDataRepresentation);

Q_SIGNALS:
    void changed();
    void permissionGrantedChanged();
    void audioLevelChanged();

private:
    void onSessionQueue(std::function<void()> work);

    bool permissionGranted_ = false;
    float audioLevel_ = 0;
    std::shared_ptr<platform::Capture> capture_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
