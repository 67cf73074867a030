#pragma once

#include "ui/Binding.h"
#include "ui/View.h"

#include <QStringList>

#include <functional>
#include <optional>

class SettingsManager;
class MediaManager;
class ClockManager;

// The home tab: launcher row, media row, search row with its results and the
// list of active timers.
class NotchSearchLayout : public ui::View {
    Q_OBJECT
public:
    NotchSearchLayout(ui::Binding<QString> textInput, ui::Binding<bool> isFocused, ui::Binding<bool> showSettings,
        ui::Binding<bool> showMirror, ui::Binding<bool> showClock, ui::Binding<bool> showBox, ui::Binding<bool> manualExpanded,
        ui::Binding<bool> showFullPlayer, ui::Binding<bool> showControlCenter, ui::Binding<bool> showCalendar,
        ui::Binding<bool> showSearchBar, ui::Binding<std::optional<QString>> draggedItem, SettingsManager& settingsManager,
        MediaManager& mediaManager, ClockManager& clockManager, QStringList filteredResults,
        std::function<void(const QString&)> onSelectResult, std::function<void()> onMicTap, qreal currentVisualWidth,
        QGraphicsItem* parent = nullptr);

    // The root view hands these in again on every update.
    void setFilteredResults(const QStringList& results);
    const QStringList& filteredResults() const { return filteredResults_; }
    void setCurrentVisualWidth(qreal width);
    qreal currentVisualWidth() const { return currentVisualWidth_; }

private:
    ui::Binding<QString> textInput_;
    ui::Binding<bool> isFocused_;
    ui::Binding<bool> showSettings_;
    ui::Binding<bool> showMirror_;
    ui::Binding<bool> showClock_;
    ui::Binding<bool> showBox_;
    ui::Binding<bool> manualExpanded_;
    ui::Binding<bool> showFullPlayer_;
    ui::Binding<bool> showControlCenter_;
    ui::Binding<bool> showCalendar_;
    ui::Binding<bool> showSearchBar_;
    ui::Binding<std::optional<QString>> draggedItem_;
    SettingsManager& settingsManager_;
    MediaManager& mediaManager_;
    ClockManager& clockManager_;
    QStringList filteredResults_;
    std::function<void(const QString&)> onSelectResult_;
    std::function<void()> onMicTap_;
    qreal currentVisualWidth_;
};
