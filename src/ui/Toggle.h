#pragma once

#include "ui/Button.h"

#include <QColor>

#include <functional>

namespace ui {

class Text;

// An on/off control: a check box (the platform's default toggle) or a
// switch, with an optional label before it. It shows the state it is given;
// a click asks for the other one through onChange, and the owner answers
// with what it then holds.
class Toggle : public Button {
    Q_OBJECT
public:
    enum class Style { checkbox, switch_ };

    explicit Toggle(Style style = Style::checkbox, const QString& label = {}, QGraphicsItem* parent = nullptr);

    void setOn(bool on);
    bool isOn() const { return on_; }
    void setTint(QColor tint);
    void setOnChange(std::function<void(bool)> onChange) { onChange_ = std::move(onChange); }
    // What a click does.
    void toggle();

    Style style() const { return style_; }
    Text* text() const { return text_; }
    // Where the box or switch is drawn.
    QRectF controlRect() const;

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    static constexpr qreal checkboxSide = 14;
    static constexpr QSizeF switchSize{32, 18};
    static constexpr qreal labelSpacing = 8;

protected:
    QSizeF contentSize() const override;
    void layoutContent(const QRectF& rect) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;

private:
    QSizeF controlSize() const;

    Style style_;
    Text* text_ = nullptr;
    bool on_ = false;
    QColor tint_;
    std::function<void(bool)> onChange_;
};

} // namespace ui
