#pragma once

#include "platform/Scheduler.h"

#include <functional>
#include <memory>

namespace platform {

// A question asked in the background, one at a time, whose last answer the
// main thread takes at once: a slow or hung party costs the caller nothing.
template <typename T>
class LastAnswer {
public:
    LastAnswer(std::shared_ptr<Scheduler> scheduler, std::function<T()> ask)
        : scheduler_(std::move(scheduler)), ask_(std::move(ask))
    {
    }

    // The last answer; starts a new question when none is under way.
    T get()
    {
        if (!state_->asking) {
            state_->asking = true;
            // The answer comes back on the main thread; the state outlives this object if need be.
            scheduler_->background([scheduler = scheduler_, ask = ask_, state = state_] {
                T answer = ask();
                scheduler->async([state, answer = std::move(answer)] {
                    state->asking = false;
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

    // Called on the main thread when an answer differs from the last one.
    void setOnChange(std::function<void()> onChange) { state_->onChange = std::move(onChange); }

private:
    struct State {
        T answer{};
        bool asking = false;
        std::function<void()> onChange;
    };
    std::shared_ptr<Scheduler> scheduler_;
    std::function<T()> ask_;
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

} // namespace platform
