#pragma once

#include <QtGlobal>

namespace ui {

// How far the panel's pointed bottom reaches below its sides. A tab's list
// ends this far above the tab's bottom, where the sides do: below, its rows
// would show beside the point, outside the panel.
inline constexpr qreal outlineDip = 30;

} // namespace ui
