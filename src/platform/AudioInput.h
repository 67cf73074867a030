#pragma once

#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace platform {

// What a tap receives: 32-bit float samples, one block per channel.
struct AudioFormat {
    double sampleRate = 0;
    int channelCount = 0;

    bool isValid() const { return sampleRate > 0 && channelCount > 0; }
    // "2 ch, 48000 Hz, Float32, deinterleaved"
    QString description() const;
};

struct AudioBuffer {
    AudioFormat format;
    int frameLength = 0;
    // Channel c's samples at [c * frameLength, (c + 1) * frameLength); empty
    // when the buffer carries no float data.
    std::vector<float> floatChannelData;

    const float* channel(int c) const
    {
        if (c < 0 || c >= format.channelCount || floatChannelData.size() < size_t(format.channelCount) * size_t(frameLength))
            return nullptr;
        return floatChannelData.data() + size_t(c) * size_t(frameLength);
    }
};

// The audio engine over the default input device, with one tap that sees
// every buffer the device delivers. Operations are called on the main thread;
// none of them waits for the audio server. The tap runs on the engine's own
// audio thread, never after removeTap() has returned.
class AudioInput {
public:
    using Tap = std::function<void(const AudioBuffer&)>;

    virtual ~AudioInput() = default;

    // The format the tap receives from the current default input, as last learned.
    virtual AudioFormat outputFormat() const = 0;
    // One tap at a time: false, and nothing changes, while one is installed.
    virtual bool installTap(int bufferSize, Tap tap) = 0;
    virtual void removeTap() = 0;
    virtual bool hasTap() const = 0;

    virtual void prepare() = 0;
    // The error's description when the engine cannot start. Opening the device
    // goes on after the return; when that fails, or a running device goes away,
    // the engine stops by itself and tells the stop handler.
    virtual std::optional<QString> start() = 0;
    virtual void stop() = 0;
    virtual bool isRunning() const = 0;
    // Called on the main thread, after isRunning() turned false by itself.
    virtual void setStopHandler(std::function<void(const QString& error)> handler) = 0;
};

} // namespace platform
