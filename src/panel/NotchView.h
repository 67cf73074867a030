#pragma once

#include "clock/StopwatchModel.h"
#include "clock/TimerModel.h"
#include "panel/PanelSizeRule.h"
#include "panel/ViewState.h"
#include "platform/InputMonitors.h"
#include "platform/Scheduler.h"
#include "settings/SettingsOptions.h"
#include "ui/ChangeHandlers.h"
#include "ui/View.h"

#include <QDateTime>
#include <QStringList>
#include <QUrl>

#include <memory>
#include <optional>

class BoxManager;
class CalendarManager;
class CameraManager;
class ClipboardMonitor;
class ClockManager;
class HardwareMonitor;
class HardwareStatus;
class MediaManager;
class SettingsManager;
class SpeechManager;

namespace platform {
class ItemProvider;
}
namespace panel {
class SearchDictation;
}

// The root view of the panel window. It owns the panel state and the ten
// services, derives whether the panel is expanded and how large the notch is,
// and turns hover, keys, scrolls, drops and copies into panel changes. Every
// rule here is a plain method, so it runs the same without a window; the
// views read the state and follow each change with the animation it records.
class NotchView : public ui::View, public panel::ViewStateOwner {
    Q_OBJECT
public:
    explicit NotchView(QGraphicsItem* parent = nullptr);
    ~NotchView() override;

    // ---- state, in declaration order
    panel::ViewState<bool> isHovering{this, false};
    panel::ViewState<QString> textInput{this, QString()};
    panel::ViewState<bool> isFocused{this, false};
    panel::ViewState<bool> forceCollapsed{this, false};
    panel::ViewState<QStringList> searchHistory{this, QStringList()};
    panel::ViewState<bool> isFnKeyPressed{this, false};
    panel::ViewState<double> rippleScale{this, 1.0};
    panel::ViewState<double> rippleOpacity{this, 0.0};
    panel::ViewState<double> notchScale{this, 1.0};
    panel::ViewState<bool> showClock{this, false};
    panel::ViewState<bool> showBox{this, false};
    panel::ViewState<bool> showCalendar{this, false};
    panel::ViewState<bool> manualExpanded{this, false};
    panel::ViewState<bool> showSearchBar{this, false};
    panel::ViewState<bool> showFullPlayer{this, false};
    panel::ViewState<bool> showSettings{this, false};
    panel::ViewState<bool> showMirror{this, false};
    panel::ViewState<bool> showMirrorWaveform{this, true};
    panel::ViewState<bool> showControlCenter{this, false};
    panel::ViewState<bool> isMirrored{this, true};
    panel::ViewState<double> flashOpacity{this, 0.0};
    panel::ViewState<bool> gracePeriodActive{this, false};
    panel::ViewState<QString> lastActiveMode{this, QStringLiteral("none")};
    panel::ViewState<QDateTime> lastCollapseTime{this, distantPast()};
    panel::ViewState<QDateTime> copyGraceTime{this, distantPast()};
    panel::ViewState<bool> isDraggingFile{this, false};
    panel::ViewState<double> boxButtonScale{this, 1.0};
    panel::ViewState<std::optional<QString>> draggedItem{this, std::nullopt};
    // Besides: the box tab's clipboard section is grown, and how much of the
    // window's height the screen shows (unscaled); both size the box tab.
    panel::ViewState<bool> boxClipboardExpanded{this, false};
    panel::ViewState<double> visibleHeight{this, 1e9};
    // What the control center's content needs, as its view measured it.
    panel::ViewState<double> controlCenterHeight{this, 0};
    // The HUD now showing was asked for by a test in the settings tab: it
    // shows over the tab, which comes back as it was once the HUD hides.
    panel::ViewState<bool> isTestingHUD{this, false};

    // Nothing changes it; the size rule reads it.
    double searchBarHeight() const { return 28; }
    // The fixed entries the search filters.
    static const QStringList& mockData();
    static QDateTime distantPast();

    // The animation of the latest state change.
    const ui::Animation& lastAnimation() const { return lastAnimation_; }

    // ---- services: created once, in this order, when the view first joins a
    // scene (or by installServices() without one)
    void installServices();
    bool hasServices() const { return mediaManager_ != nullptr; }
    MediaManager& mediaManager() const { return *mediaManager_; }
    HardwareMonitor& hardwareMonitor() const { return *hardwareMonitor_; }
    SettingsManager& settingsManager() const { return *settingsManager_; }
    CameraManager& cameraManager() const { return *cameraManager_; }
    ClockManager& clockManager() const { return *clockManager_; }
    BoxManager& boxManager() const { return *boxManager_; }
    CalendarManager& calendarManager() const { return *calendarManager_; }
    ClipboardMonitor& clipboardMonitor() const { return *clipboardMonitor_; }
    HardwareStatus& hardwareStatus() const { return *hardwareStatus_; }
    SpeechManager& speechManager() const { return *speechManager_; }

    // ---- derived values, in the order they are computed
    struct Derived {
        bool hudVisible = false;
        bool panelExpanded = false;
        double collapsedWidth = 220;
        double resultsHeight = 0;
        bool mediaRowVisible = false;
        panel::PanelSize size;
        // The box tab's part above the clipboard's divider.
        double boxListHeight = 0;
        double cornerRadius = 15;
        double frameMargin = 10;
        double earAllowance = 80;
        double scale = 1;
        // The root frame in points: (width + margin + ears) x s by (centre height + margin) x s.
        QSizeF frame;
        // The keys of the root's layout animations, as they were.
        bool showHUD = false;
        bool showFullPlayer = false;
        bool showMirror = false;
    };
    Derived derive() const;
    // Entries containing the search text, ignoring case; none for an empty text.
    QStringList filteredResults() const;
    // Ringing first, then fewer seconds left.
    QList<TimerModel> activeTimers() const;
    QList<StopwatchModel> runningStopwatches() const;
    static bool isActive(const TimerModel& timer);
    // The close and settings row over the expanded panel.
    bool isTopButtonBarVisible() const;
    // The switch of the HUD kind now shown is on.
    bool isHUDKindEnabled() const;
    // The spring that carries layout changes keyed on the HUD, the expansion, the player and the mirror.
    static ui::Animation rootSpring() { return ui::Animation::spring(0.5, 0.7, 0.25); }
    // The animation a layout change between two derivations runs under: the
    // root spring when one of its keys changed, else the change's own.
    static ui::Animation layoutAnimation(const Derived& before, const Derived& after, const ui::Animation& change);

    // ---- hover and collapse
    void topStripHover(bool entered);
    void panelHover(bool entered);
    // The delay the pointer leaving would choose now.
    double collapseDelay() const;
    void collapse();
    void startGracePeriod();
    bool isCollapsePending() const { return collapseWorkItem_ && collapseWorkItem_->isActive(); }

    // ---- first appearance, monitors and push-to-talk
    void appear();
    bool handleZoomKey(const platform::KeyEvent& event);
    bool handleScroll(const platform::ScrollEvent& event);
    bool handleEditKey(const platform::KeyEvent& event);
    void handleFlagsChanged(const platform::ModifierFlags& flags);

    // ---- drops, copies and photos
    // Accepts the drop at once and files its URLs into the box once all have loaded.
    bool performDrop(const QList<std::shared_ptr<platform::ItemProvider>>& providers);
    static void loadUrls(const QList<std::shared_ptr<platform::ItemProvider>>& providers,
        std::function<void(const QList<QUrl>&)> completion);
    void copyReaction();
    void photoCaptured(const QUrl& url);

    // ---- ears and demo
    void performNotchAction(settings::NotchHotCornerAction action);

    // ---- search and buttons
    void onSelectResult(const QString& text);
    void onMicTap();
    void onSwipeRight();
    void closeButton();
    void settingsButton();
    void collapsePlayer();
    void closeControlCenter();
    void closeCalendar();
    void closeClock();
    void closeBox();
    void settingsHover(bool entered);
    // What the settings tab runs before each HUD test.
    void testHUD();

    void stateDidChange(const ui::Animation& animation) override;

protected:
    // The first installation in a scene creates the services.
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;

Q_SIGNALS:
    // After every state change, with the animation it was made under.
    void stateChanged(const ui::Animation& animation);
    // A drop's files are filed and listed, and the box tab is open.
    void dropFiled();

private:
    void registerHandlers();
    void demoStepChanged(qint64 step);
    void setWindowScale(double value);
    // Sets every listed flag to false, each under the animation.
    void clearFlags(std::initializer_list<panel::ViewState<bool>*> flags, const ui::Animation& animation);
    // Opens the box tab and holds the panel open, closing the four tabs it replaces.
    void openBoxTab(const ui::Animation& animation);
    double secondsSince(const QDateTime& moment) const;
    // Main-queue steps that do nothing once the view is gone.
    void later(double seconds, std::function<void()> step);
    void nextTurn(std::function<void()> step);

    std::unique_ptr<MediaManager> mediaManager_;
    std::unique_ptr<HardwareMonitor> hardwareMonitor_;
    std::unique_ptr<SettingsManager> settingsManager_;
    std::unique_ptr<CameraManager> cameraManager_;
    std::unique_ptr<ClockManager> clockManager_;
    std::unique_ptr<BoxManager> boxManager_;
    std::unique_ptr<CalendarManager> calendarManager_;
    std::unique_ptr<ClipboardMonitor> clipboardMonitor_;
    std::unique_ptr<HardwareStatus> hardwareStatus_;
    std::unique_ptr<SpeechManager> speechManager_;
    // The search field's microphone; goes before the speech service.
    std::unique_ptr<panel::SearchDictation> searchDictation_;

    std::optional<platform::TimerHandle> collapseWorkItem_;
    ui::ChangeHandlers handlers_;
    ui::Animation lastAnimation_;
    bool appeared_ = false;
    bool leftDuringDrag_ = false;
    bool leftDuringHUDTest_ = false;
    // Fn changes handed to a later turn, and the last of them.
    int fnTurnsPending_ = 0;
    bool fnLastTurn_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
