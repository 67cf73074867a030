#pragma once

#include "settingspanel/SettingsPage.h"

#include <QPointer>

namespace ui {
class Popup;
}

// The "Search" settings tab: the three search-source switches, and a button
// that, once confirmed, asks the root view to forget its search history.
class SearchSettingsView : public SettingsPage {
    Q_OBJECT
public:
    explicit SearchSettingsView(SettingsManager& settingsManager, QGraphicsItem* parent = nullptr);

    bool showingAlert() const { return showingAlert_; }
    // The button: shows the confirmation.
    void askToClear();
    // The confirmation's two answers.
    void confirmClear();
    void cancelClear();

    ui::Popup* alert() const { return alert_; }

private:
    void closeAlert();

    bool showingAlert_ = false;
    QPointer<ui::Popup> alert_;
};
