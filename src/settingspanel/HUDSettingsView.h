#pragma once

#include "settingspanel/SettingsPage.h"

#include <functional>

class HardwareMonitor;

// The "HUD" settings tab: the master switch of the HUD and, while it is on,
// one switch per kind with a "Test" button that shows that HUD at once.
class HUDSettingsView : public SettingsPage {
    Q_OBJECT
public:
    // onTest, when given, runs before each test drives the HUD model.
    HUDSettingsView(SettingsManager& settingsManager, HardwareMonitor& hardwareMonitor, std::function<void()> onTest = {},
        QGraphicsItem* parent = nullptr);

    // A level drawn uniformly from 0.1 to 0.9, so a test never mutes.
    static double testLevel();

private:
    HardwareMonitor& hardwareMonitor_;
};
