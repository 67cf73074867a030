#pragma once

#include "platform/AudioDevices.h"

#include <memory>

namespace platform {

class Scheduler;

// Answers with the last list read and reads the next one in the background,
// so a machine with many sound cards costs the caller's thread nothing; a
// changed answer is announced at once instead of waiting for the next look.
class CachedAudioDevices : public AudioDevices {
public:
    CachedAudioDevices(std::shared_ptr<Scheduler> scheduler, std::shared_ptr<AudioDevices> source);

    QList<Device> devices() override;
    void setOnChange(std::function<void()> onChange) override;

private:
    struct State {
        QList<Device> answer;
        bool asking = false;
        std::function<void()> onChange;
    };
    std::shared_ptr<Scheduler> scheduler_;
    std::shared_ptr<AudioDevices> source_;
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

} // namespace platform
