/*
 * Answers devices with the last list read from the source and rereads it on the scheduler's
 * background side, one read at a time. The result comes back through async, which updates the
 * shared state and calls onChange only when the list differs.
 */
#include "platform/CachedAudioDevices.h"

#include "platform/Scheduler.h"

namespace platform {

CachedAudioDevices::CachedAudioDevices(std::shared_ptr<Scheduler> scheduler, std::shared_ptr<AudioDevices> source)
    : scheduler_(std::move(scheduler)), source_(std::move(source))
{
}

QList<AudioDevices::Device> CachedAudioDevices::devices()
{
    // asking stays true until the answer is applied, so calls made while a read runs start no
    // second read.
    if (!state_->asking) {
        state_->asking = true;
        // The state outlives this object if the answer comes back after it.
        scheduler_->background([scheduler = scheduler_, source = source_, state = state_] {
            const QList<Device> answer = source->devices();
            scheduler->async([state, answer] {
                state->asking = false;
                // An unchanged list clears asking but announces nothing.
                if (answer == state->answer)
                    return;
                state->answer = answer;
                if (state->onChange)
                    state->onChange();
            });
        });
    }
    return state_->answer;
}

void CachedAudioDevices::setOnChange(std::function<void()> onChange)
{
    state_->onChange = std::move(onChange);
}

} // namespace platform
