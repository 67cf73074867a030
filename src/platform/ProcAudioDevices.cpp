#include "platform/ProcAudioDevices.h"

#include "platform/KernelFiles.h"

namespace platform {

namespace files = kernelfiles;

ProcAudioDevices::ProcAudioDevices(const QString& proc) : asound_(proc.toLocal8Bit() + "/asound/")
{
}

QList<AudioDevices::Device> ProcAudioDevices::devices()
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
