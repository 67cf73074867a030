#pragma once

#include "platform/Capture.h"
#include "platform/FrameRelay.h"

#include <vector>

// Devices and decisions that a test sets; access requests wait for answer().
// Like the real layer, session work waits for its own turn (the scheduler's
// queue), frames and samples arrive only while the session runs and reach the
// main thread on a later turn, and a busy or vanishing device is reported
// through the error handler after the session has let it go.
class FakeCapture : public platform::Capture {
public:
    FakeCapture();

    Authorization authorizationStatus(Media media) const override
    {
        return media == Media::video ? videoAccess : audioAccess;
    }
    void requestAccess(Media media, std::function<void(bool)> completion) override
    {
        requests.push_back({media, std::move(completion)});
    }
    void sessionQueue(std::function<void()> work) override;
    InputOutcome addCameraInput() override;
    InputOutcome addMicrophoneInput() override;
    bool addAudioOutput(SampleHandler handler) override;
    void startRunning() override;
    void stopRunning() override;
    bool isRunning() const override;
    void setErrorHandler(ErrorHandler handler) override { errorHandler_ = std::move(handler); }
    int addFrameHandler(FrameHandler handler) override { return relay_.add(std::move(handler)); }
    void removeFrameHandler(int id) override { relay_.remove(id); }
    QImage currentFrame() const override { return relay_.current(); }

    // Answers the oldest pending request.
    void answer(bool granted);
    // The camera sends a picture (dropped unless it runs).
    void sendFrame(const QImage& frame);
    // The microphone sends samples (dropped unless they are wanted).
    void sendSamples(const platform::AudioBuffer& buffer);
    // The device is unplugged.
    void unplug(Media media);
    int frameHandlerCount() const { return relay_.handlerCount(); }

    Authorization videoAccess = Authorization::authorized;
    Authorization audioAccess = Authorization::authorized;
    bool hasCamera = true;
    bool hasMicrophone = true;
    // Another program holds the camera: starting fails on a later turn.
    bool cameraBusy = false;
    std::optional<QString> inputError;
    std::vector<std::pair<Media, std::function<void(bool)>>> requests;
    int cameraInputs = 0;
    int microphoneInputs = 0;
    int audioOutputs = 0;
    bool running = false;
    // Whether the camera is held open.
    bool cameraOpen = false;
    int starts = 0;
    int stops = 0;
    // True while work handed to the session queue runs.
    bool onSessionQueue = false;
    // The order of session operations, as "camera", "microphone", "output", "start", "stop".
    QStringList operations;

private:
    InputOutcome add(bool present, int& count);
    void fail(Media media, const QString& error);
    void requireQueue() const;

    platform::FrameRelay relay_;
    ErrorHandler errorHandler_;
    SampleHandler sampleHandler_;
    bool cameraLost_ = false;
};
