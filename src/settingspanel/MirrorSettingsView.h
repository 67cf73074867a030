#pragma once

#include "settingspanel/SettingsPage.h"

// The "Mirror" settings tab: the home tab's mirror button, the mirror pane's
// size and its collapse delay.
class MirrorSettingsView : public SettingsPage {
    Q_OBJECT
public:
    explicit MirrorSettingsView(SettingsManager& settingsManager, QGraphicsItem* parent = nullptr);
};
