#pragma once

#include "ui/View.h"

#include <functional>

namespace ui {

// A button in the plain style: its label as given, no bezel, dimmed while
// pressed; a click (press and release inside) runs the action.
class Button : public View {
    Q_OBJECT
public:
    explicit Button(View* label = nullptr, std::function<void()> action = {}, QGraphicsItem* parent = nullptr);

    void setLabel(View* label);
    View* label() const { return label_; }
    void setAction(std::function<void()> action) { action_ = std::move(action); }
    // The help text shown as a tooltip.
    void setHelp(const QString& text) { setToolTip(text); }
    // Runs the action as a click would.
    void click();
    bool isPressed() const { return pressed_; }

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    void ungrabMouseEvent(QEvent* event) override;

private:
    void setPressed(bool pressed);

    View* label_ = nullptr;
    std::function<void()> action_;
    bool pressed_ = false;
};

} // namespace ui
