#include "settingspanel/SettingsView.h"

SettingsView::SettingsView(ui::Binding<bool> showSettings, SettingsManager& settingsManager, HardwareMonitor& hardwareMonitor,
    QGraphicsItem* parent)
    : ui::View(parent), showSettings_(std::move(showSettings)), settingsManager_(settingsManager), hardwareMonitor_(hardwareMonitor)
{
    setObjectName(QStringLiteral("SettingsView"));
    Q_UNUSED(settingsManager_);
    Q_UNUSED(hardwareMonitor_);
}
