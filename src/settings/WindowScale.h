#pragma once

namespace settings {

// The limits of the window scale, and the scale as drawn: a stored factor
// outside the limits (a preferences file may hold any number) is drawn at the
// nearest limit, and one that is no number at 1.
struct WindowScale {
    static constexpr double smallest = 0.5;
    static constexpr double largest = 2.0;
    static double drawn(double stored);
};

} // namespace settings
