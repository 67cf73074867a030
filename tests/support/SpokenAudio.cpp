#include "SpokenAudio.h"

#include "TestPlatform.h"
#include "TestProcess.h"

#include <QFile>
#include <QStandardPaths>
#include <QtEndian>

namespace testenv {

namespace {
// The samples of a 16-bit PCM WAV file.
std::optional<AudioClip> readWav(const QByteArray& bytes)
{
    if (bytes.size() < 12 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WAVE")
        return std::nullopt;
    AudioClip clip;
    int channels = 0, bits = 0;
    qsizetype at = 12;
    while (at + 8 <= bytes.size()) {
        const QByteArray id = bytes.mid(at, 4);
        auto size = static_cast<qsizetype>(qFromLittleEndian<quint32>(bytes.constData() + at + 4));
        const qsizetype body = at + 8;
        size = std::min(size, bytes.size() - body);
        if (id == "fmt " && size >= 16) {
            channels = qFromLittleEndian<quint16>(bytes.constData() + body + 2);
            clip.sampleRate = qFromLittleEndian<quint32>(bytes.constData() + body + 4);
            bits = qFromLittleEndian<quint16>(bytes.constData() + body + 14);
        } else if (id == "data" && channels > 0 && bits == 16) {
            for (qsizetype i = body; i + 2 * channels <= body + size; i += 2 * channels)
                clip.samples.push_back(float(qFromLittleEndian<qint16>(bytes.constData() + i)) / 32768.0f);
            return clip;
        }
        at = body + size + (size & 1);
    }
    return std::nullopt;
}
} // namespace

std::optional<AudioClip> speak(const QString& text, QString* why)
{
    const auto fail = [why](const QString& reason) -> std::optional<AudioClip> {
        if (why)
            *why = reason;
        return std::nullopt;
    };
    const QString espeak = QStandardPaths::findExecutable(QStringLiteral("espeak-ng"));
    if (espeak.isEmpty())
        return fail(QStringLiteral("espeak-ng is not installed (scripts/install-deps.sh installs it)"));
    const QString file = makeTempDir(QStringLiteral("speech")) + QStringLiteral("/spoken.wav");
    TestProcess process;
    // A voice and pace the en-US model hears well.
    process.start(espeak, {QStringLiteral("-v"), QStringLiteral("en-us+m1"), QStringLiteral("-s"), QStringLiteral("160"),
                              QStringLiteral("-w"), file, text});
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return fail(QStringLiteral("espeak-ng failed: ") + QString::fromLocal8Bit(process.readAllStandardError()));
    QFile wav(file);
    if (!wav.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("espeak-ng wrote no file"));
    auto clip = readWav(wav.readAll());
    if (!clip)
        return fail(QStringLiteral("espeak-ng's file is no 16-bit WAV"));
    return clip;
}

AudioClip silence(double seconds, double sampleRate)
{
    return {sampleRate, std::vector<float>(size_t(seconds * sampleRate), 0.0f)};
}

std::vector<platform::AudioBuffer> tapBuffers(const AudioClip& clip, int channels, int frames)
{
    std::vector<platform::AudioBuffer> out;
    for (size_t at = 0; at < clip.samples.size(); at += size_t(frames)) {
        platform::AudioBuffer buffer;
        buffer.format = {clip.sampleRate, channels};
        buffer.frameLength = int(std::min(size_t(frames), clip.samples.size() - at));
        for (int c = 0; c < channels; ++c)
            buffer.floatChannelData.insert(buffer.floatChannelData.end(), clip.samples.begin() + long(at),
                clip.samples.begin() + long(at) + buffer.frameLength);
        out.push_back(std::move(buffer));
    }
    return out;
}

} // namespace testenv
