#pragma once

#include "clock/ClockMode.h"
#include "ui/View.h"

#include <QMap>
#include <QStringList>

#include <functional>
#include <optional>

class ClockManager;
class SettingsManager;
class ClockModeView;
namespace ui {
class Button;
class HStack;
class Shape;
class Symbol;
class Text;
}

// The clock tab: a bar of mode tabs in the stored order (a hover or a click
// picks the engine's mode), a divider, and the current mode's face or list,
// or "Select a Mode" while that mode is switched off. A backward swipe runs
// onDismiss (may be empty).
class ClockView : public ui::View {
    Q_OBJECT
public:
    ClockView(ClockManager& clockManager, SettingsManager& settingsManager, std::function<void()> onDismiss = {},
        QGraphicsItem* parent = nullptr);

    // The modes that get a tab: the stored order without the names switched
    // off (a name missing from the switches counts as on) and without names
    // that are no mode. A mode named twice gets one tab.
    static QList<ClockMode> tabModes(const QStringList& order, const QMap<QString, bool>& enabled);
    // Whether a mode's content may show: its switch is on or missing.
    static bool isEnabled(ClockMode mode, const QMap<QString, bool>& enabled);

    const QList<ClockMode>& tabs() const { return tabs_; }
    // The mode whose content shows, or none while the placeholder does.
    std::optional<ClockMode> shownMode() const { return shown_; }

private:
    void settingsChanged();
    void rebuildTabs();
    void refresh();
    void showContent();

    ClockManager& clockManager_;
    SettingsManager& settingsManager_;
    std::function<void()> onDismiss_;

    ui::HStack* tabBar_;
    ui::View* content_;
    QList<ClockMode> tabs_;
    struct Tab {
        ClockMode mode;
        ui::Button* button;
        ui::Shape* background;
        ui::Symbol* symbol;
        ui::Text* caption;
    };
    QList<Tab> tabViews_;
    QStringList loggedOrder_;
    bool built_ = false;
    std::optional<ClockMode> shown_;
    ui::View* shownView_ = nullptr;
};
