#pragma once

#include "platform/AudioInput.h"

#include <cstdint>
#include <vector>

namespace platform {

// Turns tap buffers of any rate and channel count into the 16 kHz mono 16-bit
// samples the recogniser takes: channels are averaged, samples that are not
// finite count as silence, and the rate is changed by band-limited
// interpolation that keeps its place across buffers.
class AudioConverter {
public:
    static constexpr int kOutputRate = 16000;

    // Appends the converted samples of the buffer to out.
    void convert(const AudioBuffer& buffer, std::vector<int16_t>& out);

private:
    void reset(double inputRate);
    void resample(std::vector<int16_t>& out);

    double inputRate_ = 0;
    // Input per output sample, and the cut-off of the low-pass in cycles per input sample.
    double step_ = 1;
    double cutoff_ = 0.5;
    int halfWidth_ = 0;
    std::vector<float> kernel_;
    // Mono input not yet used up, and the input position of the next output sample in it.
    std::vector<float> history_;
    double position_ = 0;
};

} // namespace platform
