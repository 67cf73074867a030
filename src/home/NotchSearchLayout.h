#pragma once

#include "ui/Binding.h"
#include "ui/View.h"

#include <QStringList>

#include <array>
#include <functional>
#include <optional>
#include <vector>

class SettingsManager;
class MediaManager;
class ClockManager;
class SpeechManager;
class ArtworkView;
class DraggableAppIcon;
class MiniTimerRow;
class ScrollingText;
class SearchResultRow;
namespace ui {
class Button;
class HStack;
class Image;
class Shape;
class Symbol;
class TextField;
class VStack;
class ZStack;
}

// The home tab, top to bottom: the launcher row, the row of the track now
// playing, the search field with its matches, and the timers and stopwatches
// under way besides the one the notch shows itself. It owns no data: every
// value comes from the root view's bindings and the four services, read
// anew at each refresh; the rows it keeps between refreshes are only what is
// on screen.
class NotchSearchLayout : public ui::View {
    Q_OBJECT
public:
    NotchSearchLayout(ui::Binding<QString> textInput, ui::Binding<bool> isFocused, ui::Binding<bool> showSettings,
        ui::Binding<bool> showMirror, ui::Binding<bool> showClock, ui::Binding<bool> showBox, ui::Binding<bool> manualExpanded,
        ui::Binding<bool> showFullPlayer, ui::Binding<bool> showControlCenter, ui::Binding<bool> showCalendar,
        ui::Binding<bool> showSearchBar, ui::Binding<std::optional<QString>> draggedItem, SettingsManager& settingsManager,
        MediaManager& mediaManager, ClockManager& clockManager, SpeechManager& speechManager, QStringList filteredResults,
        std::function<void(const QString&)> onSelectResult, std::function<void()> onMicTap, qreal currentVisualWidth,
        QGraphicsItem* parent = nullptr);
    ~NotchSearchLayout() override;

    // The root view hands these in again whenever its state changes; the
    // whole tab follows its bindings and services at once.
    void update(const QStringList& filteredResults, qreal currentVisualWidth);
    using ui::View::update;
    const QStringList& filteredResults() const { return filteredResults_; }
    qreal currentVisualWidth() const { return currentVisualWidth_; }

    // Runs a launcher id's action as a click on its icon does.
    void launch(const QString& item);

private:
    enum Slot { launcherSlot, mediaSlot, inputSlot, resultsSlot, noResultsSlot, timersSlot, slotCount };
    // Puts a view in its place among the present rows (or takes it out).
    void place(Slot slot, ui::View* view);
    void drop(Slot slot);

    void refresh();
    void refreshLauncher();
    void refreshMedia();
    void refreshSearch();
    void refreshResults();
    void refreshTimers();
    // The microphone while it listens for the field: bright, over a disc that follows the voice.
    void refreshMic();

    ui::View* makeMediaRow();
    ui::View* makeSearchInputRow();
    void submit();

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
    SpeechManager& speechManager_;
    QStringList filteredResults_;
    std::function<void(const QString&)> onSelectResult_;
    std::function<void()> onMicTap_;
    qreal currentVisualWidth_;

    ui::VStack* column_;
    std::array<ui::View*, slotCount> slots_{};

    ui::HStack* launcherRow_ = nullptr;
    std::vector<DraggableAppIcon*> icons_;
    QStringList reportedOrder_;

    // The media row's parts, while it is on screen.
    ArtworkView* artwork_ = nullptr;
    ScrollingText* title_ = nullptr;
    ScrollingText* artist_ = nullptr;
    ui::Symbol* star_ = nullptr;

    // The search row's parts, while it is on screen.
    ui::HStack* searchBox_ = nullptr;
    ui::TextField* field_ = nullptr;
    ui::Button* mic_ = nullptr;
    ui::Symbol* micSymbol_ = nullptr;
    ui::Shape* micLevel_ = nullptr;
    ui::Button* clear_ = nullptr;

    std::vector<SearchResultRow*> resultRows_;
    std::vector<MiniTimerRow*> timerRows_;
};
