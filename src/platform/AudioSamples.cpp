/*
 * Helpers for reading a microphone: they pick the format to open a device in, turn its interleaved
 * byte buffers into per-channel float lists, and word an input error for the user. deinterleave
 * decodes by the format it is passed, so that must be the format the device was opened with, or
 * the samples come out as wrong values.
 */
#include "platform/AudioSamples.h"

#include <cstring>

namespace platform {

QString audioErrorText(QAudio::Error error)
{
    // NoError, like any value not listed here, falls through to an empty string.
    switch (error) {
    case QAudio::OpenError:
        return QStringLiteral("The audio input device could not be opened");
    case QAudio::IOError:
        return QStringLiteral("The audio input device stopped delivering audio");
    case QAudio::UnderrunError:
        return QStringLiteral("The audio input device ran out of data");
    case QAudio::FatalError:
        return QStringLiteral("The audio input device failed");
    case QAudio::NoError:
        break;
    }
    return QString();
}

namespace {
// One sample of the device's format as a float in [-1, 1].
float sampleValue(const char* p, QAudioFormat::SampleFormat format)
{
    // Integers are scaled by their negative full scale, so Int16 -32768 gives -1.0 and 16384 gives
    // 0.5. memcpy reads values that may sit at odd addresses in the buffer. An unknown format
    // reads as silence.
    switch (format) {
    case QAudioFormat::UInt8:
        // UInt8 is centred on 128: 0 gives -1.0, 128 gives 0 and 255 gives 0.9921875.
        return (static_cast<float>(static_cast<unsigned char>(*p)) - 128.0f) / 128.0f;
    case QAudioFormat::Int16: {
        qint16 v;
        std::memcpy(&v, p, sizeof v);
        return static_cast<float>(v) / 32768.0f;
    }
    case QAudioFormat::Int32: {
        qint32 v;
        std::memcpy(&v, p, sizeof v);
        return static_cast<float>(static_cast<double>(v) / 2147483648.0);
    }
    case QAudioFormat::Float: {
        float v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    default:
        return 0;
    }
}
} // namespace

QAudioFormat readingFormat(const QAudioDevice& device)
{
    QAudioFormat format = device.preferredFormat();
    // Only the rate, channel count and sample format are set on the fallback.
    if (!format.isValid() || format.sampleFormat() == QAudioFormat::Unknown) {
        format.setSampleRate(48000);
        format.setChannelCount(1);
        format.setSampleFormat(QAudioFormat::Float);
    }
    return format;
}

void deinterleave(const QByteArray& bytes, const QAudioFormat& format, std::vector<std::vector<float>>& channels)
{
    const int count = format.channelCount();
    const int bytesPerSample = format.bytesPerSample();
    const int bytesPerFrame = format.bytesPerFrame();
    // A zero channel count or frame size would divide by zero below.
    if (count <= 0 || bytesPerFrame <= 0)
        return;
    // A partial frame at the end is dropped: 10 bytes of stereo Int16, at 4 bytes a frame, give 2
    // frames and leave 2 bytes unread.
    const qsizetype frames = bytes.size() / bytesPerFrame;
    // resize keeps the lists already there, so samples append to those from earlier calls; it also
    // drops lists beyond the channel count.
    channels.resize(size_t(count));
    for (qsizetype f = 0; f < frames; ++f) {
        const char* frame = bytes.constData() + f * bytesPerFrame;
        for (int c = 0; c < count; ++c)
            channels[size_t(c)].push_back(sampleValue(frame + c * bytesPerSample, format.sampleFormat()));
    }
}

} // namespace platform
