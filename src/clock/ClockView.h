#pragma once

#include "ui/View.h"

#include <functional>

class ClockManager;
class SettingsManager;

// The clock tab; onDismiss (may be empty) closes it.
class ClockView : public ui::View {
    Q_OBJECT
public:
    ClockView(ClockManager& clockManager, SettingsManager& settingsManager, std::function<void()> onDismiss = {},
        QGraphicsItem* parent = nullptr);

private:
    ClockManager& clockManager_;
    SettingsManager& settingsManager_;
    std::function<void()> onDismiss_;
};
