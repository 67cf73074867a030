#pragma once

#include "ui/Button.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <vector>

class QMenu;

namespace ui {

// One line of a pop-up menu: a title beside a symbol, or a divider.
struct MenuItem {
    QString title;
    QString symbol;
    std::function<void()> action;
    bool enabled = true;
    bool divider = false;

    static MenuItem separator() { return {{}, {}, {}, true, true}; }
};

// Shows the items in a menu whose top left lies at the anchor item's lower
// left edge; the menu deletes itself once closed. Titles are plain text.
QMenu* popUpMenu(const std::vector<MenuItem>& items, const QGraphicsItem* anchor);
// The menu shown last, while it is open.
QMenu* lastMenu();

// A borderless menu button: its label, and on a click the menu of the items
// the builder gives at that moment.
class MenuButton : public Button {
    Q_OBJECT
public:
    MenuButton(View* label, std::function<std::vector<MenuItem>()> items, QGraphicsItem* parent = nullptr);
};

} // namespace ui
