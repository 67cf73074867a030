#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace ui {

// The on-change semantics of the declarative toolkit, for any view's state:
// handlers run after a change has settled (on the next turn of the event
// loop), in the order they were registered, with the new value; never for the
// initial value, and not when the value went A to B to A within one turn.
class ChangeHandlers {
public:
    ChangeHandlers();
    ~ChangeHandlers();
    ChangeHandlers(const ChangeHandlers&) = delete;
    ChangeHandlers& operator=(const ChangeHandlers&) = delete;

    // Watches the value that read() gives; its current value counts as seen.
    template <class T>
    void onChange(std::function<T()> read, std::function<void(const T&)> handler)
    {
        auto last = std::make_shared<T>(read());
        watchers_.push_back([read = std::move(read), handler = std::move(handler), last]() {
            T now = read();
            if (now == *last)
                return false;
            *last = now;
            handler(now);
            return true;
        });
    }

    // Call after any state change: schedules one settle for this turn.
    void invalidate();
    // Runs the handlers of the values that changed since they were last seen;
    // repeats while handlers change further values.
    void settle();

private:
    std::vector<std::function<bool()>> watchers_;
    std::shared_ptr<bool> alive_;
    bool queued_ = false;
    bool settling_ = false;
};

} // namespace ui
