#include "FakeCapture.h"

#include "platform/Platform.h"
#include "platform/Scheduler.h"

#include <gtest/gtest.h>

FakeCapture::FakeCapture() : relay_(platform::shared<platform::Scheduler>()) {}

void FakeCapture::requireQueue() const
{
    EXPECT_TRUE(onSessionQueue) << "session operation called off the session queue";
}

void FakeCapture::sessionQueue(std::function<void()> work)
{
    platform::get<platform::Scheduler>().async([this, work = std::move(work)] {
        onSessionQueue = true;
        work();
        onSessionQueue = false;
    });
}

FakeCapture::InputOutcome FakeCapture::add(bool present, int& count)
{
    requireQueue();
    InputOutcome outcome;
    outcome.deviceFound = present;
    if (!present)
        return outcome;
    if (inputError) {
        outcome.error = inputError;
        return outcome;
    }
    // The session takes one input of each kind.
    outcome.added = count == 0;
    count = 1;
    return outcome;
}

FakeCapture::InputOutcome FakeCapture::addCameraInput()
{
    operations << QStringLiteral("camera");
    return add(hasCamera, cameraInputs);
}

FakeCapture::InputOutcome FakeCapture::addMicrophoneInput()
{
    operations << QStringLiteral("microphone");
    return add(hasMicrophone, microphoneInputs);
}

bool FakeCapture::addAudioOutput(SampleHandler handler)
{
    requireQueue();
    operations << QStringLiteral("output");
    if (sampleHandler_)
        return false;
    sampleHandler_ = std::move(handler);
    ++audioOutputs;
    return true;
}

void FakeCapture::startRunning()
{
    requireQueue();
    operations << QStringLiteral("start");
    running = true;
    ++starts;
    if (cameraLost_ && hasCamera) {
        cameraLost_ = false;
        cameraInputs = 1;
    }
    if (cameraInputs == 0)
        return;
    cameraOpen = true;
    if (cameraBusy) {
        sessionQueue([this] {
            running = false;
            cameraOpen = false;
            fail(Media::video, QStringLiteral("Device or resource busy"));
        });
    }
}

void FakeCapture::stopRunning()
{
    requireQueue();
    operations << QStringLiteral("stop");
    running = false;
    cameraOpen = false;
    ++stops;
    relay_.post(QImage());
}

bool FakeCapture::isRunning() const
{
    requireQueue();
    return running;
}

void FakeCapture::answer(bool granted)
{
    auto request = std::move(requests.front());
    requests.erase(requests.begin());
    request.second(granted);
}

void FakeCapture::sendFrame(const QImage& frame)
{
    if (cameraOpen)
        relay_.post(frame);
}

void FakeCapture::sendSamples(const platform::AudioBuffer& buffer)
{
    sessionQueue([this, buffer] {
        if (running && microphoneInputs > 0 && sampleHandler_)
            sampleHandler_(buffer);
    });
}

void FakeCapture::unplug(Media media)
{
    if (media == Media::video) {
        hasCamera = false;
        sessionQueue([this] {
            if (cameraInputs == 0)
                return;
            cameraInputs = 0;
            cameraLost_ = true;
            cameraOpen = false;
            relay_.post(QImage());
            fail(Media::video, QStringLiteral("The camera \"Fake Camera\" was disconnected"));
        });
        return;
    }
    hasMicrophone = false;
    sessionQueue([this] {
        if (microphoneInputs == 0)
            return;
        microphoneInputs = 0;
        if (running && sampleHandler_)
            fail(Media::audio, QStringLiteral("The audio input device was disconnected"));
    });
}

void FakeCapture::fail(Media media, const QString& error)
{
    if (errorHandler_)
        errorHandler_(media, error);
}
