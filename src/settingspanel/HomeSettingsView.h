#pragma once

#include "settingspanel/SettingsPage.h"

// The "Home" settings tab: launch at login, the panel's zoom, the ears and
// what they open, the home tab's and the settings tab's collapse delays, and
// how dictation draws its level.
class HomeSettingsView : public SettingsPage {
    Q_OBJECT
public:
    explicit HomeSettingsView(SettingsManager& settingsManager, QGraphicsItem* parent = nullptr);

    // The zoom as a whole percentage, the fraction dropped.
    static QString zoomText(double scale);
    // The zoom steps: one read and at most one write each.
    void zoomOut();
    void zoomIn();
};
