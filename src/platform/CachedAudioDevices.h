#pragma once

#include "platform/AudioDevices.h"
#include "platform/LastAnswer.h"

#include <memory>

namespace platform {

// Answers with the last list read and reads the next one in the background,
// so a machine with many sound cards costs the caller's thread nothing; a
// changed answer is announced at once instead of waiting for the next look.
class CachedAudioDevices : public AudioDevices {
public:
    CachedAudioDevices(std::shared_ptr<Scheduler> scheduler, std::shared_ptr<AudioDevices> source)
        : lists_(std::move(scheduler), [source = std::move(source)] { return source->devices(); })
    {
    }

    QList<Device> devices() override { return lists_.get(); }
    void setOnChange(std::function<void()> onChange) override { lists_.setOnChange(std::move(onChange)); }

private:
    LastAnswer<QList<Device>> lists_;
};

} // namespace platform
