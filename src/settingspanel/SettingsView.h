#pragma once

#include "ui/Binding.h"
#include "ui/View.h"

class SettingsManager;
class HardwareMonitor;

// The settings tab. It closes itself by setting the root view's flag to false.
class SettingsView : public ui::View {
    Q_OBJECT
public:
    SettingsView(ui::Binding<bool> showSettings, SettingsManager& settingsManager, HardwareMonitor& hardwareMonitor,
        QGraphicsItem* parent = nullptr);

private:
    ui::Binding<bool> showSettings_;
    SettingsManager& settingsManager_;
    HardwareMonitor& hardwareMonitor_;
};
