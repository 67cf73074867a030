#pragma once

#include "platform/AudioConverter.h"
#include "platform/AudioInput.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace platform {

struct SpeechRecognitionResult {
    // The best transcription so far, as text to insert.
    QString formattedString;
    bool isFinal = false;
};

// The audio of one dictation. Buffers are appended on the audio thread and
// converted at once to what the recogniser takes; the recogniser takes them
// on its own thread.
class SpeechAudioBufferRecognitionRequest {
public:
    bool shouldReportPartialResults = false;
    bool addsPunctuation = false;

    // Any thread. Audio after endAudio() is dropped.
    void append(const AudioBuffer& buffer);
    void endAudio();

    // The recogniser's side: told (on any thread) when audio arrives or ends.
    void setWake(std::function<void()> wake);
    struct Taken {
        std::vector<int16_t> samples; // 16 kHz mono
        bool ended = false;           // endAudio() was called and nothing is left
    };
    // At most maxSamples of what has arrived.
    Taken take(size_t maxSamples = SIZE_MAX);
    bool hasWork() const;
    // Audio has arrived and waits to be taken.
    bool hasAudio() const;

private:
    void wake();

    mutable std::mutex mutex_;
    AudioConverter converter_;
    std::vector<int16_t> pending_;
    bool ended_ = false;
    bool endTaken_ = false;
    std::function<void()> wake_;
};

class SpeechRecognitionTask {
public:
    virtual ~SpeechRecognitionTask() = default;
    // Ends the task; a result or error already on its way may still arrive.
    virtual void cancel() = 0;
};

// Results and errors come on the main thread, in order; a task ends with one
// final result or one error.
using SpeechRecognitionHandler
    = std::function<void(const std::optional<SpeechRecognitionResult>& result, const std::optional<QString>& error)>;

class SpeechRecognizer {
public:
    virtual ~SpeechRecognizer() = default;
    virtual std::shared_ptr<SpeechRecognitionTask> recognitionTask(
        std::shared_ptr<SpeechAudioBufferRecognitionRequest> request, SpeechRecognitionHandler handler)
        = 0;
    // Loads now what recognition needs, instead of with the first audio.
    virtual void prepare() {}
};

// Where recognisers come from.
class SpeechRecognizers {
public:
    virtual ~SpeechRecognizers() = default;
    // Null when there is none for the locale ("en-US").
    virtual std::shared_ptr<SpeechRecognizer> recognizer(const QString& localeIdentifier) = 0;
    // A dictation may start at any moment from now on (a push-to-talk key is
    // there): the recognisers made and to be made prepare at once.
    virtual void expectDictation() {}
};

} // namespace platform
