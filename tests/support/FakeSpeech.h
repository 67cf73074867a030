#pragma once

#include "platform/AudioInput.h"
#include "platform/KeyEvents.h"
#include "platform/SpeechRecognizer.h"

#include <QStringList>

#include <memory>
#include <vector>

// The audio engine as a test drives it: start answers at once (or with
// startError), buffers arrive through deliver() as from the audio thread, and
// stopByItself() is a device that goes away. Like the real engine it holds
// one tap at a time; a second install is refused and counted.
class FakeAudioInput : public platform::AudioInput {
public:
    platform::AudioFormat outputFormat() const override { return format; }
    bool installTap(int bufferSize, Tap tap) override;
    void removeTap() override { tap_ = nullptr; }
    bool hasTap() const override { return static_cast<bool>(tap_); }
    void prepare() override {}
    std::optional<QString> start() override;
    void stop() override;
    bool isRunning() const override { return running_; }
    void setStopHandler(std::function<void(const QString&)> handler) override { stopHandler_ = std::move(handler); }

    // Runs the tap, if one is installed and the engine runs, as the audio thread would.
    void deliver(const platform::AudioBuffer& buffer);
    void stopByItself(const QString& error);

    // A buffer of the engine's format with every sample of every channel at value.
    platform::AudioBuffer constant(float value, int frames = 1024) const;

    platform::AudioFormat format{48000, 2};
    std::optional<QString> startError;
    int tapBufferSize = 0;
    int refusedTaps = 0;
    int starts = 0;

private:
    Tap tap_;
    bool running_ = false;
    std::function<void(const QString&)> stopHandler_;
};

// A recogniser whose results the test hands out, delivered on the main thread
// (through the scheduler). A result handed out is delivered even when the task
// is cancelled before it arrives, as the interface allows.
class FakeSpeechRecognizer : public platform::SpeechRecognizer {
public:
    struct Task : platform::SpeechRecognitionTask {
        void cancel() override { cancelled = true; }
        // Queued for the main thread.
        void result(const QString& text, bool isFinal);
        void error(const QString& description);

        std::shared_ptr<platform::SpeechAudioBufferRecognitionRequest> request;
        platform::SpeechRecognitionHandler handler;
        std::shared_ptr<bool> alive = std::make_shared<bool>(true);
        bool cancelled = false;
    };

    std::shared_ptr<platform::SpeechRecognitionTask> recognitionTask(
        std::shared_ptr<platform::SpeechAudioBufferRecognitionRequest> request,
        platform::SpeechRecognitionHandler handler) override;

    std::vector<std::shared_ptr<Task>> tasks;
};

class FakeSpeechRecognizers : public platform::SpeechRecognizers {
public:
    std::shared_ptr<platform::SpeechRecognizer> recognizer(const QString& localeIdentifier) override
    {
        return available && localeIdentifier == QLatin1String("en-US") ? recognizerForEnUs : nullptr;
    }
    bool available = true;
    std::shared_ptr<FakeSpeechRecognizer> recognizerForEnUs = std::make_shared<FakeSpeechRecognizer>();
};

// Records each keystroke as "control down", "v up" and the like.
class FakeKeyEvents : public platform::KeyEvents {
public:
    bool post(Key key, bool down) override
    {
        if (!canPost)
            return false;
        posted << QStringLiteral("%1 %2").arg(key == Key::control ? "control" : "v", down ? "down" : "up");
        return true;
    }
    bool canPost = true;
    QStringList posted;
};
