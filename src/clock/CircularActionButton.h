#pragma once

#include "ui/Button.h"

#include <QColor>

#include <functional>

namespace ui {
class Shape;
class Text;
}

// A 60-point disc tinted with a colour, ringed in it, with a title in its
// centre. Only the disc takes clicks.
class CircularActionButton : public ui::Button {
    Q_OBJECT
public:
    CircularActionButton(const QString& title, QColor color, QColor textColor, std::function<void()> action,
        QGraphicsItem* parent = nullptr);

    // A new title and colours; the button stays the same object, so a click
    // that spans a redraw still lands.
    void set(const QString& title, QColor color, QColor textColor);

    QString title() const;
    QColor color() const { return color_; }
    QColor textColor() const;

    QPainterPath shape() const override;

    static constexpr qreal side = 60;

private:
    QColor color_;
    ui::Shape* disc_;
    ui::Shape* ring_;
    ui::Text* title_;
};
