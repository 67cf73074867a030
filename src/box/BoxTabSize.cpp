#include "box/BoxTabSize.h"

#include <algorithm>

double BoxTabSize::boxHeight(int files)
{
    const double b = files == 0 ? 140 : 180;
    return std::min(350.0, b + std::max(0, files - 2) * 40.0);
}
