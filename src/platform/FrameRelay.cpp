#include "platform/FrameRelay.h"

#include "platform/Scheduler.h"

#include <vector>

namespace platform {

FrameRelay::FrameRelay(std::shared_ptr<Scheduler> scheduler) : scheduler_(std::move(scheduler)) {}

FrameRelay::~FrameRelay()
{
    *alive_ = false;
}

void FrameRelay::post(const QImage& frame)
{
    {
        std::lock_guard lock(mailbox_->mutex);
        mailbox_->frame = frame;
        if (mailbox_->pending)
            return;
        mailbox_->pending = true;
    }
    scheduler_->async([this, alive = std::weak_ptr<bool>(alive_)] {
        if (const auto token = alive.lock(); token && *token)
            deliver();
    });
}

void FrameRelay::deliver()
{
    {
        std::lock_guard lock(mailbox_->mutex);
        current_ = mailbox_->frame;
        mailbox_->frame = QImage();
        mailbox_->pending = false;
    }
    // A handler may remove itself or others.
    std::vector<int> ids;
    for (const auto& entry : handlers_)
        ids.push_back(entry.first);
    for (int id : ids) {
        const auto it = handlers_.find(id);
        if (it == handlers_.end())
            continue;
        const Handler handler = it->second;
        handler(current_);
    }
}

int FrameRelay::add(Handler handler)
{
    const int id = nextId_++;
    handlers_.emplace(id, std::move(handler));
    return id;
}

void FrameRelay::remove(int id)
{
    handlers_.erase(id);
}

} // namespace platform
