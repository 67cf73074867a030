#pragma once

#include "platform/AudioDevices.h"

#include <QByteArray>
#include <QString>

namespace platform {

// The sound cards as ALSA lists them in procfs: a card's capture devices are
// its input streams, and one of their substreams in the running state means
// some process records from it. Playback never counts.
class ProcAudioDevices : public AudioDevices {
public:
    explicit ProcAudioDevices(const QString& proc = QStringLiteral("/proc"));

    QList<Device> devices() override;

private:
    QList<Device> fromPcmList(const QByteArray& list);
    QList<Device> walkCards();

    QByteArray asound_;
};

} // namespace platform
