/*
 * Converts float tap buffers to 16 kHz mono int16. convert mixes the channels into history_ and
 * resets the filter when the rate changes. At 16 kHz it copies samples straight through; otherwise
 * resample moves position_ through history_ by step_ per output sample and keeps only the tail
 * still needed. The windowed-sinc kernel is tabulated at kPhases points per input sample and
 * interpolated linearly between entries.
 */
#include "platform/AudioConverter.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace platform {

namespace {
constexpr int kPhases = 256; // kernel table entries per input sample

int16_t toSample(float value)
{
    const float clamped = std::clamp(value, -1.0f, 1.0f);
    // Scaling by 32767 maps -1 to -32767, not -32768.
    return static_cast<int16_t>(std::lround(clamped * 32767.0f));
}
} // namespace

void AudioConverter::reset(double inputRate)
{
    inputRate_ = inputRate;
    step_ = inputRate / kOutputRate;
    history_.clear();
    position_ = 0;
    kernel_.clear();
    halfWidth_ = 0;
    // At exactly 16 kHz halfWidth_ stays 0, which convert treats as a straight copy with no
    // filtering.
    if (inputRate == kOutputRate)
        return;
    // Below the lower of the two Nyquist rates, with some room for the filter's slope.
    cutoff_ = 0.45 * std::min(1.0, kOutputRate / inputRate);
    // A Hann window of 2 x halfWidth_ samples falls off over about 2 kHz of the output.
    halfWidth_ = static_cast<int>(std::ceil(16.0 / std::min(1.0, kOutputRate / inputRate)));
    // The two extra entries let resample read index + 1 at the far edge. The window makes every
    // entry at d ≥ halfWidth_ zero.
    kernel_.resize(size_t(halfWidth_) * kPhases + 2);
    for (size_t i = 0; i < kernel_.size(); ++i) {
        const double d = static_cast<double>(i) / kPhases;
        const double x = 2 * cutoff_ * d;
        const double sinc = x == 0 ? 1.0 : std::sin(std::numbers::pi * x) / (std::numbers::pi * x);
        const double w = d >= halfWidth_ ? 0.0 : 0.5 * (1 + std::cos(std::numbers::pi * d / halfWidth_));
        kernel_[i] = static_cast<float>(2 * cutoff_ * sinc * w);
    }
}

void AudioConverter::convert(const AudioBuffer& buffer, std::vector<int16_t>& out)
{
    const AudioFormat& format = buffer.format;
    if (!format.isValid() || buffer.frameLength <= 0)
        return;
    if (format.sampleRate != inputRate_)
        reset(format.sampleRate);
    const size_t start = history_.size();
    // New frames are zero-filled, then each channel adds in with weight 1/channelCount. A buffer
    // with no float data still adds silence and moves time forward.
    history_.resize(start + size_t(buffer.frameLength), 0.0f);
    if (buffer.channel(0)) {
        const float scale = 1.0f / static_cast<float>(format.channelCount);
        for (int c = 0; c < format.channelCount; ++c) {
            const float* samples = buffer.channel(c);
            for (int i = 0; i < buffer.frameLength; ++i) {
                if (std::isfinite(samples[i]))
                    history_[start + size_t(i)] += samples[i] * scale;
            }
        }
    }
    if (halfWidth_ == 0) {
        for (float v : history_)
            out.push_back(toSample(v));
        history_.clear();
        return;
    }
    resample(out);
}

void AudioConverter::resample(std::vector<int16_t>& out)
{
    const auto available = static_cast<double>(history_.size());
    // Each output sample needs halfWidth_ input samples on either side of its position.
    while (position_ + halfWidth_ < available) {
        const auto centre = static_cast<long>(std::floor(position_));
        double sum = 0;
        for (long k = centre - halfWidth_ + 1; k <= centre + halfWidth_; ++k) {
            if (k < 0)
                continue;
            const double d = std::abs(position_ - static_cast<double>(k)) * kPhases;
            const auto index = static_cast<size_t>(d);
            if (index + 1 >= kernel_.size())
                continue;
            const double t = d - static_cast<double>(index);
            const double h = kernel_[index] * (1 - t) + kernel_[index + 1] * t;
            sum += h * history_[size_t(k)];
        }
        out.push_back(toSample(static_cast<float>(sum)));
        position_ += step_;
    }
    // Keep what the next output samples still reach back to.
    const long keepFrom = std::max(0L, static_cast<long>(std::floor(position_)) - halfWidth_ + 1);
    if (keepFrom > 0) {
        history_.erase(history_.begin(), history_.begin() + keepFrom);
        position_ -= static_cast<double>(keepFrom);
    }
}

} // namespace platform
