#pragma once

#include <QObject>
#include <QUrl>

#include <functional>
#include <memory>

namespace platform {
class Capture;
}

// The capture service: camera and microphone access and the one capture
// session, started and stopped in order on the session queue.
class CameraManager : public QObject {
    Q_OBJECT
public:
    CameraManager();
    ~CameraManager() override;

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

Q_SIGNALS:
    void changed();
    void permissionGrantedChanged();
    void audioLevelChanged();

private:
    // The serial "sessionQueue": session work runs in order on later turns of the main loop.
    void onSessionQueue(std::function<void()> work);

    bool permissionGranted_ = false;
    float audioLevel_ = 0;
    std::shared_ptr<platform::Capture> capture_;
};
