#pragma once

#include "settingspanel/SettingsPage.h"

#include <QList>

// The "Clock" settings tab: which clock modes are offered, in which order
// (rows dragged into place), which is the default tab, the clock tab's
// collapse delay, and the sunrise and sunset city.
class ClockSettingsView : public SettingsPage {
    Q_OBJECT
public:
    explicit ClockSettingsView(SettingsManager& settingsManager, QGraphicsItem* parent = nullptr);

    // The entries at the source positions taken out, in their order, and put
    // back before the entry that stood at the destination (or at the end).
    static QStringList moved(const QStringList& list, const QList<int>& sources, int destination);
    // A drop of the rows at the source positions at the destination: one write when the order changes.
    void moveModes(const QList<int>& sources, int destination);

    // A mode with no entry in the map counts as on.
    bool isModeEnabled(const QString& mode) const;
    void setModeEnabled(const QString& mode, bool enabled);
};
