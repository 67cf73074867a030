#pragma once

#include "ui/Button.h"

#include <functional>

namespace ui {
class Text;
}

// A short text on a faint rounded rectangle, for small adjustments: at least
// 44 x 32 points, wider for a longer text, clickable over all of it.
class AdjustButton : public ui::Button {
    Q_OBJECT
public:
    AdjustButton(const QString& label, std::function<void()> action, QGraphicsItem* parent = nullptr);

    QString text() const;

    static constexpr qreal minWidth = 44;
    static constexpr qreal minHeight = 32;

protected:
    QSizeF contentSize() const override;

private:
    ui::Text* text_;
};
