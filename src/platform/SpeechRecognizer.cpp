#include "platform/SpeechRecognizer.h"

namespace platform {

void SpeechAudioBufferRecognitionRequest::append(const AudioBuffer& buffer)
{
    {
        std::lock_guard lock(mutex_);
        if (ended_)
            return;
        converter_.convert(buffer, pending_);
    }
    wake();
}

void SpeechAudioBufferRecognitionRequest::endAudio()
{
    {
        std::lock_guard lock(mutex_);
        ended_ = true;
    }
    wake();
}

void SpeechAudioBufferRecognitionRequest::setWake(std::function<void()> wake)
{
    std::lock_guard lock(mutex_);
    wake_ = std::move(wake);
}

void SpeechAudioBufferRecognitionRequest::wake()
{
    std::function<void()> wake;
    {
        std::lock_guard lock(mutex_);
        wake = wake_;
    }
    if (wake)
        wake();
}

SpeechAudioBufferRecognitionRequest::Taken SpeechAudioBufferRecognitionRequest::take(size_t maxSamples)
{
    std::lock_guard lock(mutex_);
    Taken taken;
    if (pending_.size() <= maxSamples) {
        taken.samples.swap(pending_);
    } else {
        taken.samples.assign(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(maxSamples));
        pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(maxSamples));
    }
    if (ended_ && pending_.empty() && !endTaken_) {
        taken.ended = true;
        endTaken_ = true;
    }
    return taken;
}

bool SpeechAudioBufferRecognitionRequest::hasAudio() const
{
    std::lock_guard lock(mutex_);
    return !pending_.empty();
}

bool SpeechAudioBufferRecognitionRequest::hasWork() const
{
    std::lock_guard lock(mutex_);
    return !pending_.empty() || (ended_ && !endTaken_);
}

} // namespace platform
