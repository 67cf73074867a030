#include "platform/Scheduler.h"

namespace platform {

void TimerHandle::cancel()
{
    if (!state_)
        return;
    if (state_->cancelled.exchange(true))
        return;
    std::function<void()> onCancel;
    {
        std::lock_guard lock(state_->mutex);
        onCancel = std::move(state_->onCancel);
    }
    if (onCancel)
        onCancel();
}

bool TimerHandle::isActive() const
{
    return state_ && !state_->cancelled && !state_->finished;
}

} // namespace platform
