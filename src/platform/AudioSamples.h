#pragma once

#include <QAudio>
#include <QAudioDevice>
#include <QAudioFormat>
#include <QByteArray>
#include <QString>

#include <vector>

namespace platform {

// Appends the whole frames of a device's interleaved bytes, in whatever sample
// format, to one float list per channel (values in [-1, 1]).
void deinterleave(const QByteArray& bytes, const QAudioFormat& format, std::vector<std::vector<float>>& channels);

// The format to read a device in: its own, else 48 kHz mono float.
QAudioFormat readingFormat(const QAudioDevice& device);

// What a failed audio source tells the user.
QString audioErrorText(QAudio::Error error);

} // namespace platform
