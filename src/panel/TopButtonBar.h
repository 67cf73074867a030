#pragma once

#include "ui/AnimatedValue.h"
#include "ui/Stack.h"

#include <functional>

namespace ui {
class Button;
}

// The close and settings buttons along the top edge of the expanded panel.
// Always laid out; while hidden it is transparent and lets clicks through.
class TopButtonBar : public ui::VStack {
    Q_OBJECT
public:
    TopButtonBar(std::function<void()> close, std::function<void()> settings, QGraphicsItem* parent = nullptr);

    void setShown(bool shown, const ui::Animation& animation);
    bool isShown() const { return shown_; }
    ui::Button* closeButton() const { return close_; }
    ui::Button* settingsButton() const { return settings_; }

private:
    ui::Button* close_;
    ui::Button* settings_;
    bool shown_ = true;
    ui::AnimatedValue opacity_;
};
