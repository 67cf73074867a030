#include "platform/Pasteboard.h"

namespace platform {

int Pasteboard::observe(std::function<void()> observer)
{
    observers_.emplace(++nextObserver_, std::move(observer));
    return nextObserver_;
}

void Pasteboard::unobserve(int id)
{
    observers_.erase(id);
}

void Pasteboard::notifyObservers()
{
    // An observer may leave while it is told.
    const auto observers = observers_;
    for (const auto& [id, observer] : observers) {
        if (observers_.count(id))
            observer();
    }
}

} // namespace platform
