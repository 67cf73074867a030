#pragma once

#include "ui/Animation.h"
#include "ui/Binding.h"

namespace panel {

// Told after every change of one of its view's state fields.
class ViewStateOwner {
public:
    virtual void stateDidChange(const ui::Animation& animation) = 0;

protected:
    ~ViewStateOwner() = default;
};

// One field of a view's private state: its value and the animation its last
// change was made under, so the views can move to the new value the same way.
// Writing the value it already holds is no change.
template <class T>
class ViewState {
public:
    ViewState(ViewStateOwner* owner, T initial) : owner_(owner), value_(std::move(initial)) {}
    ViewState(const ViewState&) = delete;
    ViewState& operator=(const ViewState&) = delete;

    const T& operator()() const { return value_; }
    const T& get() const { return value_; }
    const ui::Animation& animation() const { return animation_; }

    void set(T value, const ui::Animation& animation = ui::Animation::none())
    {
        if (value == value_)
            return;
        value_ = std::move(value);
        animation_ = animation;
        owner_->stateDidChange(animation);
    }

    // Two-way access for a subview; its writes carry the given animation.
    ui::Binding<T> binding(ui::Animation animation = ui::Animation::none())
    {
        return ui::Binding<T>([this] { return value_; }, [this, animation](T value) { set(std::move(value), animation); });
    }

private:
    ViewStateOwner* owner_;
    T value_;
    ui::Animation animation_;
};

} // namespace panel
