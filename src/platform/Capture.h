#pragma once

#include "platform/AudioInput.h"

#include <QImage>
#include <QString>

#include <functional>
#include <optional>

namespace platform {

// Camera and microphone: the user's access decision and the application's one
// capture session. The session is owned by a serial queue of its own: every
// session operation is called only from work handed to sessionQueue(), in
// order and off the main thread. Access and the picture belong to the main thread.
class Capture {
public:
    enum class Media { video, audio };
    enum class Authorization { notDetermined, restricted, denied, authorized };

    // What adding a device input to the session came to.
    struct InputOutcome {
        bool deviceFound = false;
        // Set when the device was found but its input could not be made.
        std::optional<QString> error;
        bool added = false;
    };

    // The microphone's samples while the session runs, on the session queue.
    using SampleHandler = std::function<void(const AudioBuffer&)>;
    // A device of the running session failed or went away, on the session
    // queue: its description. The session has stopped using that device.
    using ErrorHandler = std::function<void(Media, const QString&)>;
    // The camera's latest picture, on the main thread; a null image when the
    // picture ends (stopped, failed, gone).
    using FrameHandler = std::function<void(const QImage&)>;

    virtual ~Capture() = default;

    virtual Authorization authorizationStatus(Media media) const = 0;
    // Asks the user; the completion may run on any thread.
    virtual void requestAccess(Media media, std::function<void(bool granted)> completion) = 0;

    // Queues work on the session queue; returns at once.
    virtual void sessionQueue(std::function<void()> work) = 0;

    // Session queue only. Adds the front camera (else the default one) to the session.
    virtual InputOutcome addCameraInput() = 0;
    virtual InputOutcome addMicrophoneInput() = 0;
    // Attaches the audio data output; false when the session takes no more.
    virtual bool addAudioOutput(SampleHandler handler) = 0;
    virtual void startRunning() = 0;
    virtual void stopRunning() = 0;
    virtual bool isRunning() const = 0;

    // Main thread, before the session is used.
    virtual void setErrorHandler(ErrorHandler handler) = 0;

    // Main thread: the preview's picture.
    virtual int addFrameHandler(FrameHandler handler) = 0;
    virtual void removeFrameHandler(int id) = 0;
    // The picture shown now (null while there is none).
    virtual QImage currentFrame() const = 0;
};

} // namespace platform
