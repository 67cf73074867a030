#pragma once

#include <functional>
#include <utility>

namespace ui {

// Two-way access to a value that someone else owns (a root-view flag handed
// to a tab): reads and writes go straight through to the owner.
template <class T>
class Binding {
public:
    Binding() = default;
    Binding(std::function<T()> get, std::function<void(T)> set) : get_(std::move(get)), set_(std::move(set)) {}

    // A binding to a plain variable that outlives it.
    static Binding to(T& variable)
    {
        return Binding([&variable] { return variable; }, [&variable](T value) { variable = std::move(value); });
    }
    // A binding that always reads the value and ignores writes.
    static Binding constant(T value)
    {
        return Binding([value] { return value; }, [](T) {});
    }

    T get() const { return get_ ? get_() : T{}; }
    void set(T value) const
    {
        if (set_)
            set_(std::move(value));
    }
    T operator()() const { return get(); }
    explicit operator bool() const { return static_cast<bool>(get_); }

private:
    std::function<T()> get_;
    std::function<void(T)> set_;
};

} // namespace ui
