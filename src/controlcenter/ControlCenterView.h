#pragma once

#include "ui/View.h"

#include <functional>

class SettingsManager;

// The control center tab; onDismiss closes it.
class ControlCenterView : public ui::View {
    Q_OBJECT
public:
    ControlCenterView(SettingsManager& settingsManager, std::function<void()> onDismiss, QGraphicsItem* parent = nullptr);

private:
    SettingsManager& settingsManager_;
    std::function<void()> onDismiss_;
};
