#pragma once

#include "settingspanel/SettingsPage.h"

// The "Box" settings tab: the home tab's box button, the box tab's collapse
// delays, how old box files may get, what clicks on a box file do, the
// clipboard section, and emptying the box when the panel closes.
class BoxSettingsView : public SettingsPage {
    Q_OBJECT
public:
    explicit BoxSettingsView(SettingsManager& settingsManager, QGraphicsItem* parent = nullptr);

    static constexpr double minimumHours = 1;
    static constexpr double maximumHours = 48;
    // Where the slider rests for a stored retention: the nearer end outside
    // the range; the box's own default for a value that is no number.
    static double sliderHours(double hours);
    // Whole hours, the fraction dropped; a value too large for that shows as the slider does.
    static QString retentionText(double hours);
};
