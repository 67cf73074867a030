/*
 * Computes the drawn window scale from a stored factor.
 */
#include "settings/WindowScale.h"

#include <algorithm>
#include <cmath>

namespace settings {

double WindowScale::drawn(double stored)
{
    // Catches infinities as well as NaN.
    if (!std::isfinite(stored))
        return 1.0;
    return std::clamp(stored, smallest, largest);
}

} // namespace settings
