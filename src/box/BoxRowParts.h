#pragma once

#include "ui/Menu.h"

#include <QColor>

#include <functional>
#include <vector>

namespace ui {
class Button;
class View;
} // namespace ui

// The pieces every row of the box list shares.
namespace boxrow {

// The "ellipsis" menu button: size 14 bold, turned upright, white at 60 %, 20 x 20.
ui::MenuButton* menuButton(std::function<std::vector<ui::MenuItem>()> items);
// The "xmark" remove button: size 10, white at 40 %, 16 x 16, 4 points in from the leading side.
ui::Button* removeButton(std::function<void()> onRemove);
// Lays the content out as a row: 8 points of padding on every side over a
// rounded rectangle (radius 6) of the fill, 10 points of horizontal inset
// outside it unless nested. Returns the outer view; the fill can change later.
ui::View* frame(ui::View* content, QColor fill, bool nested = false);
void setFill(ui::View* frame, QColor fill);
QColor white(double opacity);

} // namespace boxrow
