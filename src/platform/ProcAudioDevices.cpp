#include "platform/ProcAudioDevices.h"

#include "platform/KernelFiles.h"

#include <cstdio>
#include <optional>

namespace platform {

namespace files = kernelfiles;

namespace {

// ALSA's list of every PCM device, one line each:
// "00-00: ID : Name : playback 1 : capture 2". The substream counts name the
// status files to read, so a poll lists no folders.
struct PcmLine {
    int card = -1;
    int device = -1;
    int captureSubstreams = 0;
};

std::optional<PcmLine> parsePcmLine(const QByteArray& line)
{
    PcmLine out;
    char dash = 0;
    if (std::sscanf(line.constData(), "%2d%c%2d:", &out.card, &dash, &out.device) != 3 || dash != '-' || out.card < 0
        || out.device < 0)
        return std::nullopt;
    // The id and name come first and may hold anything; the counts close the line.
    for (const QByteArray& field : line.split(':')) {
        const QByteArray f = field.trimmed();
        if (f.startsWith("capture ")) {
            bool ok = false;
            const int n = f.mid(8).toInt(&ok);
            if (ok && n > 0 && n <= 64)
                out.captureSubstreams = n;
        }
    }
    return out;
}

} // namespace

ProcAudioDevices::ProcAudioDevices(const QString& proc) : asound_(proc.toLocal8Bit() + "/asound/")
{
}

QList<AudioDevices::Device> ProcAudioDevices::devices()
{
    const QByteArray list = files::contents(asound_ + "pcm", 64 * 1024);
    return list.isEmpty() ? walkCards() : fromPcmList(list);
}

QList<AudioDevices::Device> ProcAudioDevices::fromPcmList(const QByteArray& list)
{
    QList<Device> out;
    const files::Folder asound(asound_);
    int lastCard = -1;
    char path[64];
    for (const QByteArray& line : list.split('\n')) {
        const std::optional<PcmLine> pcm = parsePcmLine(line);
        if (!pcm)
            continue;
        if (pcm->card != lastCard) {
            out.append(Device{});
            lastCard = pcm->card;
        }
        Device& device = out.last();
        if (pcm->captureSubstreams == 0)
            continue;
        ++device.inputStreams;
        for (int sub = 0; sub < pcm->captureSubstreams && !device.isInputRunning; ++sub) {
            std::snprintf(path, sizeof path, "card%d/pcm%dc/sub%d/status", pcm->card, pcm->device, sub);
            device.isInputRunning = files::firstLine(asound, path) == "state: RUNNING";
        }
    }
    return out;
}

// Without the list (an older or trimmed kernel) the folders tell the same.
QList<AudioDevices::Device> ProcAudioDevices::walkCards()
{
    QList<Device> out;
    // A card that goes between the listing and the reading reads as one without streams.
    for (const QByteArray& card : files::numbered(files::names(asound_), "card")) {
        const QByteArray cardDir = asound_ + card + '/';
        Device device;
        for (const QByteArray& pcm : files::numbered(files::names(cardDir), "pcm", "c")) {
            ++device.inputStreams;
            if (device.isInputRunning)
                continue;
            const QByteArray pcmDir = cardDir + pcm + '/';
            for (const QByteArray& sub : files::numbered(files::names(pcmDir), "sub")) {
                if (files::firstLine(pcmDir + sub + "/status") == "state: RUNNING") {
                    device.isInputRunning = true;
                    break;
                }
            }
        }
        out.append(device);
    }
    return out;
}

} // namespace platform
