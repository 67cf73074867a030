#pragma once

#include "ui/ZStack.h"

#include <functional>

class DetailRow;
namespace ui {
class ScrollView;
class VStack;
}

// A detail card over a dimmed backdrop: a title with a close button above a
// scrolling column of rows, in a card of fixed size. The close button and a
// click on the backdrop call onClose; a click on the card does nothing.
class DetailOverlay : public ui::ZStack {
    Q_OBJECT
public:
    DetailOverlay(const QString& title, QSizeF cardSize, std::function<void()> onClose, QGraphicsItem* parent = nullptr);

    ui::View* card() const { return card_; }

protected:
    void addRow(DetailRow* row);

private:
    std::function<void()> onClose_;
    QSizeF cardSize_;
    ui::View* card_ = nullptr;
    ui::VStack* rows_ = nullptr;
};
