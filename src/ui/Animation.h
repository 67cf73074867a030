#pragma once

namespace ui {

// How a state change is to be animated by the views that show it.
// A value type only; the view kit's animator turns it into motion.
struct Animation {
    enum class Kind { none, standard, spring, easeIn, easeOut, easeInOut, linear };

    Kind kind = Kind::none;
    // Spring: response (seconds), damping fraction, blend duration.
    double response = 0.55;
    double dampingFraction = 0.825;
    double blendDuration = 0;
    // Timed curves: duration in seconds.
    double duration = 0.35;

    static Animation none() { return {}; }
    // The toolkit's default animation.
    static Animation standard() { return {Kind::standard}; }
    static Animation spring(double response = 0.55, double dampingFraction = 0.825, double blendDuration = 0)
    {
        return {Kind::spring, response, dampingFraction, blendDuration};
    }
    static Animation easeIn(double duration) { return timed(Kind::easeIn, duration); }
    static Animation easeOut(double duration) { return timed(Kind::easeOut, duration); }
    static Animation easeInOut(double duration = 0.35) { return timed(Kind::easeInOut, duration); }
    static Animation linear(double duration) { return timed(Kind::linear, duration); }

    bool isNone() const { return kind == Kind::none; }
    friend bool operator==(const Animation&, const Animation&) = default;

private:
    static Animation timed(Kind kind, double duration)
    {
        Animation a;
        a.kind = kind;
        a.duration = duration;
        return a;
    }
};

} // namespace ui
