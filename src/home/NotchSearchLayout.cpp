#include "home/NotchSearchLayout.h"

NotchSearchLayout::NotchSearchLayout(ui::Binding<QString> textInput, ui::Binding<bool> isFocused, ui::Binding<bool> showSettings,
    ui::Binding<bool> showMirror, ui::Binding<bool> showClock, ui::Binding<bool> showBox, ui::Binding<bool> manualExpanded,
    ui::Binding<bool> showFullPlayer, ui::Binding<bool> showControlCenter, ui::Binding<bool> showCalendar,
    ui::Binding<bool> showSearchBar, ui::Binding<std::optional<QString>> draggedItem, SettingsManager& settingsManager,
    MediaManager& mediaManager, ClockManager& clockManager, QStringList filteredResults,
    std::function<void(const QString&)> onSelectResult, std::function<void()> onMicTap, qreal currentVisualWidth,
    QGraphicsItem* parent)
    : ui::View(parent), textInput_(std::move(textInput)), isFocused_(std::move(isFocused)), showSettings_(std::move(showSettings)),
      showMirror_(std::move(showMirror)), showClock_(std::move(showClock)), showBox_(std::move(showBox)),
      manualExpanded_(std::move(manualExpanded)), showFullPlayer_(std::move(showFullPlayer)),
      showControlCenter_(std::move(showControlCenter)), showCalendar_(std::move(showCalendar)),
      showSearchBar_(std::move(showSearchBar)), draggedItem_(std::move(draggedItem)), settingsManager_(settingsManager),
      mediaManager_(mediaManager), clockManager_(clockManager), filteredResults_(std::move(filteredResults)),
      onSelectResult_(std::move(onSelectResult)), onMicTap_(std::move(onMicTap)), currentVisualWidth_(currentVisualWidth)
{
    setObjectName(QStringLiteral("NotchSearchLayout"));
    Q_UNUSED(settingsManager_);
    Q_UNUSED(mediaManager_);
    Q_UNUSED(clockManager_);
}

void NotchSearchLayout::setFilteredResults(const QStringList& results)
{
    filteredResults_ = results;
}

void NotchSearchLayout::setCurrentVisualWidth(qreal width)
{
    currentVisualWidth_ = width;
}
