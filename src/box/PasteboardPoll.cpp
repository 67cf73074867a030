#include "box/PasteboardPoll.h"

#include "platform/Pasteboard.h"
#include "platform/Platform.h"

#include <cmath>

namespace {
platform::Scheduler& scheduler()
{
    return platform::get<platform::Scheduler>();
}
} // namespace

PasteboardPoll::PasteboardPoll(
    std::shared_ptr<platform::Pasteboard> pasteboard, double interval, std::function<bool()> check)
    : pasteboard_(std::move(pasteboard)), interval_(interval), check_(std::move(check)),
      originMs_(scheduler().now().toMSecsSinceEpoch())
{
    observer_ = pasteboard_->observe([this] { wake(); });
    timer_ = scheduler().every(interval_, [this] { tick(); });
}

PasteboardPoll::~PasteboardPoll()
{
    pasteboard_->unobserve(observer_);
    if (timer_)
        timer_->cancel();
}

void PasteboardPoll::tick()
{
    if (!check_() || !timer_)
        return;
    timer_->cancel();
    timer_.reset();
}

void PasteboardPoll::wake()
{
    if (timer_)
        return;
    const qint64 intervalMs = std::llround(interval_ * 1000);
    const qint64 now = scheduler().now().toMSecsSinceEpoch();
    // The wall clock may have gone back: the grid moves with it.
    if (now < originMs_)
        originMs_ = now;
    const qint64 next = originMs_ + ((now - originMs_) / intervalMs + 1) * intervalMs;
    timer_ = scheduler().after(static_cast<double>(next - now) / 1000.0, [this] {
        timer_ = scheduler().every(interval_, [this] { tick(); });
        tick();
    });
}
