#include "ui/ChangeHandlers.h"

#include "platform/Log.h"
#include "platform/Platform.h"
#include "platform/Scheduler.h"

namespace ui {

ChangeHandlers::ChangeHandlers() : alive_(std::make_shared<bool>(true)) {}

ChangeHandlers::~ChangeHandlers()
{
    *alive_ = false;
}

void ChangeHandlers::invalidate()
{
    if (queued_ || settling_)
        return;
    queued_ = true;
    std::weak_ptr<bool> alive = alive_;
    platform::get<platform::Scheduler>().async([this, alive]() {
        const auto token = alive.lock();
        if (!token || !*token)
            return;
        queued_ = false;
        settle();
    });
}

void ChangeHandlers::settle()
{
    if (settling_)
        return;
    settling_ = true;
    // Handlers that keep changing each other's values would never settle.
    constexpr int maxPasses = 16;
    int pass = 0;
    for (bool changed = true; changed && pass < maxPasses; ++pass) {
        changed = false;
        // Index loop: a handler may register nothing, but must not invalidate iterators.
        for (size_t i = 0; i < watchers_.size(); ++i)
            changed = watchers_[i]() || changed;
    }
    if (pass == maxPasses)
        platform::log(QStringLiteral("ChangeHandlers: values still changing after %1 passes").arg(maxPasses));
    settling_ = false;
}

} // namespace ui
