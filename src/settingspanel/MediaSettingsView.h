#pragma once

#include "settingspanel/SettingsPage.h"

// The "Media" settings tab: the home tab's mini player row and the full
// player's collapse delay.
class MediaSettingsView : public SettingsPage {
    Q_OBJECT
public:
    explicit MediaSettingsView(SettingsManager& settingsManager, QGraphicsItem* parent = nullptr);
};
