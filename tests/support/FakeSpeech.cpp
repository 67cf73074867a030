#include "FakeSpeech.h"

#include "TestPlatform.h"

#include "platform/Platform.h"
#include "platform/Scheduler.h"

bool FakeAudioInput::installTap(int bufferSize, Tap tap)
{
    if (tap_) {
        ++refusedTaps;
        return false;
    }
    tap_ = std::move(tap);
    tapBufferSize = bufferSize;
    return true;
}

std::optional<QString> FakeAudioInput::start()
{
    ++starts;
    if (startError)
        return startError;
    running_ = true;
    return std::nullopt;
}

void FakeAudioInput::stop()
{
    running_ = false;
}

void FakeAudioInput::deliver(const platform::AudioBuffer& buffer)
{
    if (running_ && tap_)
        tap_(buffer);
}

void FakeAudioInput::stopByItself(const QString& error)
{
    if (!running_)
        return;
    running_ = false;
    if (stopHandler_)
        stopHandler_(error);
}

platform::AudioBuffer FakeAudioInput::constant(float value, int frames) const
{
    platform::AudioBuffer buffer;
    buffer.format = format;
    buffer.frameLength = frames;
    buffer.floatChannelData.assign(size_t(frames) * size_t(format.channelCount), value);
    return buffer;
}

void FakeSpeechRecognizer::Task::result(const QString& text, bool isFinal)
{
    platform::get<platform::Scheduler>().async([this, alive = std::weak_ptr<bool>(alive), text, isFinal] {
        if (alive.lock())
            handler(platform::SpeechRecognitionResult{text, isFinal}, std::nullopt);
    });
}

void FakeSpeechRecognizer::Task::error(const QString& description)
{
    platform::get<platform::Scheduler>().async([this, alive = std::weak_ptr<bool>(alive), description] {
        if (alive.lock())
            handler(std::nullopt, description);
    });
}

std::shared_ptr<platform::SpeechRecognitionTask> FakeSpeechRecognizer::recognitionTask(
    std::shared_ptr<platform::SpeechAudioBufferRecognitionRequest> request, platform::SpeechRecognitionHandler handler)
{
    auto task = std::make_shared<Task>();
    task->request = std::move(request);
    task->handler = std::move(handler);
    tasks.push_back(task);
    return task;
}
