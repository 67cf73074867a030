#pragma once

#include "platform/Capture.h"

#include <memory>

class QAudioInput;
class QCamera;
class QMediaCaptureSession;

namespace platform {

// Qt Multimedia over the desktop's video and audio devices. Linux asks no
// per-application consent: access is denied only when a camera's device node
// exists but this user may not open it, and a machine without a camera simply
// adds no camera input.
class QtCapture : public Capture {
public:
    QtCapture();
    ~QtCapture() override;

    Authorization authorizationStatus(Media media) const override;
    void requestAccess(Media media, std::function<void(bool)> completion) override;
    InputOutcome addCameraInput() override;
    InputOutcome addMicrophoneInput() override;
    void startRunning() override;
    void stopRunning() override;
    bool isRunning() const override;

    QMediaCaptureSession* session();

private:
    std::unique_ptr<QMediaCaptureSession> session_;
    std::unique_ptr<QCamera> camera_;
    std::unique_ptr<QAudioInput> microphone_;
};

} // namespace platform
