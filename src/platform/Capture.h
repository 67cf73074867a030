#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace platform {

// Camera and microphone: the user's access decision and the application's one
// capture session. Session work is called on the main thread.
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

    virtual ~Capture() = default;

    virtual Authorization authorizationStatus(Media media) const = 0;
    // Asks the user; the completion may run on any thread.
    virtual void requestAccess(Media media, std::function<void(bool granted)> completion) = 0;

    // Adds the front built-in camera (else the default one) to the session.
    virtual InputOutcome addCameraInput() = 0;
    virtual InputOutcome addMicrophoneInput() = 0;
    virtual void startRunning() = 0;
    virtual void stopRunning() = 0;
    virtual bool isRunning() const = 0;
};

} // namespace platform
