#pragma once

#include "platform/AudioInput.h"

#include <QString>

#include <optional>
#include <vector>

namespace testenv {

// Mono audio in [-1, 1].
struct AudioClip {
    double sampleRate = 0;
    std::vector<float> samples;
    double seconds() const { return sampleRate > 0 ? double(samples.size()) / sampleRate : 0; }
};

// The text spoken by espeak-ng (at its own 22050 Hz); absent, with the reason
// in why, when espeak-ng is not there or its output cannot be read.
std::optional<AudioClip> speak(const QString& text, QString* why = nullptr);

// Silence of the length given.
AudioClip silence(double seconds, double sampleRate = 16000);

// The clip cut into tap buffers, the same samples in each of the channels.
std::vector<platform::AudioBuffer> tapBuffers(const AudioClip& clip, int channels = 1, int frames = 1024);

} // namespace testenv
