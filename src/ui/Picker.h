#pragma once

#include "ui/Popup.h"
#include "ui/View.h"

#include <QPointer>
#include <QStringList>

#include <functional>
#include <optional>

namespace ui {

class Text;

// A pop-up button (the platform's default picker): the chosen entry's title
// and a pair of chevrons; a click opens a menu of every entry over the
// button, the chosen one checked and lying over it. It shows the choice it is
// given; picking an entry asks for it through onSelect.
class Picker : public View {
    Q_OBJECT
public:
    explicit Picker(QGraphicsItem* parent = nullptr);

    void setItems(const QStringList& titles);
    const QStringList& items() const { return items_; }
    // No index: nothing is checked and the button shows the placeholder.
    void setSelectedIndex(std::optional<int> index);
    std::optional<int> selectedIndex() const { return selected_; }
    void setPlaceholder(const QString& text);
    void setOnSelect(std::function<void(int)> onSelect) { onSelect_ = std::move(onSelect); }

    // What a click on the button does; the menu's entries are named
    // "<picker's name>.item.<index>".
    void openMenu();
    Popup* menu() const { return menu_; }
    // What a click on a menu entry does.
    void choose(int index);

    Text* title() const { return title_; }

    static constexpr qreal height = 22;
    static constexpr qreal rowHeight = 22;

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;

private:
    void refreshTitle();
    View* makeMenu();

    QStringList items_;
    std::optional<int> selected_;
    QString placeholder_;
    std::function<void(int)> onSelect_;
    Text* title_;
    QPointer<Popup> menu_;
};

} // namespace ui
