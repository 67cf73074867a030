/*
 * Holds the panel's rules as plain methods over ViewState flags. Each state change reaches
 * stateDidChange, which records its animation, invalidates the change handlers and emits
 * stateChanged; the handlers registered in registerHandlers then open and close tabs in answer to
 * service events. derive() folds the flags and service values into expansion, sizes and the root
 * frame. Hover schedules or cancels a collapse, which records the tab it closed so that a quick
 * return reopens it. Delayed steps run through the scheduler behind a shared alive token, and the
 * services exist only after installServices, which the first scene entry triggers.
 */
#include "panel/NotchView.h"

#include "box/BoxManager.h"
#include "box/ClipboardMonitor.h"
#include "calendar/CalendarManager.h"
#include "camera/CameraManager.h"
#include "clock/ClockManager.h"
#include "dictation/SpeechManager.h"
#include "home/ActiveTimers.h"
#include "media/MediaManager.h"
#include "panel/SearchDictation.h"
#include "panel/SearchSubmit.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/Platform.h"
#include "platform/Workspace.h"
#include "settings/SettingsManager.h"
#include "settings/WindowScale.h"
#include "status/HardwareMonitor.h"
#include "status/HardwareStatus.h"

#include <QDir>
#include <QGraphicsScene>
#include <QStandardPaths>

#include <algorithm>
#include <cmath>

using ui::Animation;

namespace {
// Every delayed step here goes through this scheduler, and its now() also timestamps each
// collapse.
platform::Scheduler& scheduler()
{
    return platform::get<platform::Scheduler>();
}

// The panel opens under the pointer with this spring; the collapse spring differs only in its
// first parameter.
const Animation hoverInSpring = Animation::spring(0.4, 0.7, 0);
const Animation collapseSpring = Animation::spring(0.2, 0.7, 0);
} // namespace

// No services are made here; they wait for the first scene or an explicit installServices call.
NotchView::NotchView(QGraphicsItem* parent) : ui::View(parent)
{
    setObjectName(QStringLiteral("NotchView"));
}

// The alive flag is cleared first, so any step already queued through later, nextTurn or the
// collapse does nothing. The signals are then cut before the member unique_ptrs destroy the
// services.
NotchView::~NotchView()
{
    *alive_ = false;
    // Stays empty when the pointer never left the panel.
    if (collapseWorkItem_)
        collapseWorkItem_->cancel();
    // The services outlive nothing of ours: cut their signals before they go.
    for (QObject* service : std::initializer_list<QObject*>{mediaManager_.get(), hardwareMonitor_.get(),
             settingsManager_.get(), cameraManager_.get(), clockManager_.get(), boxManager_.get(), calendarManager_.get(),
             clipboardMonitor_.get(), hardwareStatus_.get(), speechManager_.get()}) {
        // Services are null before installServices, so a view that never joined a scene skips them
        // all.
        if (service)
            QObject::disconnect(service, nullptr, this, nullptr);
    }
    // The photo callback is a plain assignable member, which disconnect does not reach.
    if (cameraManager_)
        cameraManager_->onPhotoCaptured = nullptr;
}

// Function-local static: built on the first call and shared by every view.
const QStringList& NotchView::mockData()
{
    static const QStringList entries{QStringLiteral("NotchView"), QStringLiteral("main"), QStringLiteral("Package"),
        QStringLiteral("System Settings"), QStringLiteral("Finder"), QStringLiteral("Applications"),
        QStringLiteral("Downloads"), QStringLiteral("Documents"), QStringLiteral("ZORIM Project")};
    return entries;
}

// Year 1 lies far enough back that secondsSince it beats every grace window, so the restore and
// copy checks in panelHover start false.
QDateTime NotchView::distantPast()
{
    return QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC);
}

// The stored animation is what lastAnimation returns. The handlers are invalidated before the
// signal goes out, so their watched values are checked again.
void NotchView::stateDidChange(const Animation& animation)
{
    lastAnimation_ = animation;
    handlers_.invalidate();
    Q_EMIT stateChanged(animation);
}

// The weak_ptr does not keep the token alive. The step, which captures this, runs only when the
// token still exists and the destructor has not set it false.
void NotchView::later(double seconds, std::function<void()> step)
{
    scheduler().after(seconds, [alive = std::weak_ptr<bool>(alive_), step = std::move(step)] {
        if (const auto token = alive.lock(); token && *token)
            step();
    });
}

// Same guard as later, but queued without a delay.
void NotchView::nextTurn(std::function<void()> step)
{
    scheduler().async([alive = std::weak_ptr<bool>(alive_), step = std::move(step)] {
        if (const auto token = alive.lock(); token && *token)
            step();
    });
}

// Measures with the scheduler's clock, the same one collapse stamps lastCollapseTime with.
double NotchView::secondsSince(const QDateTime& moment) const
{
    return platform::secondsBetween(moment, scheduler().now());
}

void NotchView::clearFlags(std::initializer_list<panel::ViewState<bool>*> flags, const Animation& animation)
{
    for (auto* flag : flags)
        flag->set(false, animation);
}

// The calendar and control center stay as they are.
void NotchView::openBoxTab(const Animation& animation)
{
    showBox.set(true, animation);
    manualExpanded.set(true, animation);
    clearFlags({&showSettings, &showMirror, &showFullPlayer, &showClock}, animation);
}

// ---- services

void NotchView::installServices()
{
    // A second scene entry or explicit call keeps the first services.
    if (hasServices())
        return;
    // hasServices reads only mediaManager_, so it turns true from here on.
    mediaManager_ = std::make_unique<MediaManager>();
    hardwareMonitor_ = std::make_unique<HardwareMonitor>();
    settingsManager_ = std::make_unique<SettingsManager>();
    cameraManager_ = std::make_unique<CameraManager>();
    clockManager_ = std::make_unique<ClockManager>();
    boxManager_ = std::make_unique<BoxManager>();
    calendarManager_ = std::make_unique<CalendarManager>();
    clipboardMonitor_ = std::make_unique<ClipboardMonitor>();
    hardwareStatus_ = std::make_unique<HardwareStatus>();
    speechManager_ = std::make_unique<SpeechManager>();
    // Needs the speech service made just above, and binds the search field's text.
    searchDictation_ = std::make_unique<panel::SearchDictation>(*speechManager_, textInput.binding());
    // Runs last because its connects take the service pointers, which must be set by now.
    registerHandlers();
}

QVariant NotchView::itemChange(GraphicsItemChange change, const QVariant& value)
{
    // Only entering a scene installs the services; leaving one, which carries a null scene, does
    // not.
    if (change == ItemSceneHasChanged && value.value<QGraphicsScene*>())
        installServices();
    return ui::View::itemChange(change, value);
}

void NotchView::registerHandlers()
{
    using Uuid = QUuid;
    // 1 to 4: tabs closing start the grace period; the mirror also drives the camera.
    handlers_.onChange<bool>([this] { return showSettings(); }, [this](const bool& shown) {
        if (!shown)
            startGracePeriod();
    });
    handlers_.onChange<bool>([this] { return showClock(); }, [this](const bool& shown) {
        if (!shown)
            startGracePeriod();
    });
    // The camera starts as soon as the mirror opens. On closing, it stops only after 3 s and only
    // if the mirror is still closed, so a quick reopen keeps it running.
    handlers_.onChange<bool>([this] { return showMirror(); }, [this](const bool& shown) {
        if (shown) {
            cameraManager().start();
            return;
        }
        startGracePeriod();
        later(3.0, [this] {
            if (!showMirror())
                cameraManager().stop();
        });
    });
    handlers_.onChange<bool>([this] { return showFullPlayer(); }, [this](const bool& shown) {
        if (!shown)
            startGracePeriod();
    });
    // 5
    platform::get<platform::NotificationCenter>().observe(
        QStringLiteral("ClearSearchHistory"), this, [this] { searchHistory.set({}); });
    // 6 to 10: the HUD model's toggle tokens.
    handlers_.onChange<Uuid>([this] { return hardwareMonitor().toggleExpansionEvent(); }, [this](const Uuid&) {
        const Animation a = Animation::standard();
        // Collapses when the panel is open by hand or by derivation: forceCollapsed blocks
        // derive's hover term, and the search, player and mirror are cleared. Otherwise the panel
        // is held open by hand with the field focused.
        if (manualExpanded() || derive().panelExpanded) {
            manualExpanded.set(false, a);
            forceCollapsed.set(true, a);
            isFocused.set(false, a);
            textInput.set(QString(), a);
            showFullPlayer.set(false, a);
            showMirror.set(false, a);
        } else {
            manualExpanded.set(true, a);
            forceCollapsed.set(false, a);
            isFocused.set(true, a);
        }
    });
    // Builds one tab's handler, which flips its flag and clears the other tabs only when that
    // turns it on. others is copied into a vector because the initializer_list's array ends with
    // this call while the handler lives on; flag is a member, captured by reference.
    const auto tabToggle = [](panel::ViewState<bool>& flag, std::initializer_list<panel::ViewState<bool>*> others) {
        return [&flag, others = std::vector<panel::ViewState<bool>*>(others)](const Uuid&) {
            const Animation a = Animation::standard();
            flag.set(!flag(), a);
            if (flag()) {
                for (auto* other : others)
                    other->set(false, a);
            }
        };
    };
    handlers_.onChange<Uuid>([this] { return hardwareMonitor().toggleMirrorEvent(); },
        tabToggle(showMirror, {&showSettings, &showFullPlayer, &showClock}));
    handlers_.onChange<Uuid>([this] { return hardwareMonitor().togglePlayerEvent(); },
        tabToggle(showFullPlayer, {&showSettings, &showMirror, &showClock}));
    handlers_.onChange<Uuid>([this] { return hardwareMonitor().toggleSettingsEvent(); },
        tabToggle(showSettings, {&showMirror, &showFullPlayer, &showClock}));
    handlers_.onChange<Uuid>([this] { return hardwareMonitor().toggleClockEvent(); },
        tabToggle(showClock, {&showSettings, &showMirror, &showFullPlayer}));
    // 11: a ringing timer opens the clock tab on its timers.
    handlers_.onChange<bool>([this] { return clockManager().anyRinging(); }, [this](const bool& ringing) {
        // Only the start of ringing acts; the clock stays open when ringing stops.
        if (!ringing)
            return;
        const Animation a = Animation::standard();
        manualExpanded.set(true, a);
        showClock.set(true, a);
        // The timers view is chosen, and the box, calendar and control center are left open.
        clockManager().setMode(ClockMode::timer);
        clearFlags({&showSettings, &showMirror, &showFullPlayer}, a);
    });
    // 12: a drag over the notch opens the box.
    handlers_.onChange<bool>([this] { return isDraggingFile(); }, [this](const bool& dragging) {
        // Only the start of a drag acts; the box opens and the search field is emptied and
        // unfocused.
        if (!dragging)
            return;
        const Animation a = Animation::standard();
        openBoxTab(a);
        textInput.set(QString(), a);
        isFocused.set(false, a);
    });
    // A settings test ends with its HUD: the tab is back under the pointer,
    // or, when the pointer went elsewhere meanwhile, the leave counts now.
    handlers_.onChange<bool>([this] { return hardwareMonitor().showHUD(); }, [this](const bool& shown) {
        // Acts only when the HUD hides during a test. The flag is cleared, so derive and
        // panelHover treat the next HUD as an ordinary one.
        if (shown || !isTestingHUD())
            return;
        isTestingHUD.set(false);
        if (leftDuringHUDTest_) {
            leftDuringHUDTest_ = false;
            panelHover(false);
        }
    });
    // The end of a launcher drag that the pointer left the panel during.
    handlers_.onChange<std::optional<QString>>([this] { return draggedItem(); }, [this](const std::optional<QString>& item) {
        // An empty item means the drag ended; leftDuringDrag_ is set only by panelHover.
        if (!item && leftDuringDrag_)
            panelHover(false);
    });
    // 14
    handlers_.onChange<settings::City>([this] { return settingsManager().selectedCity(); },
        [this](const settings::City& city) { clockManager().updateLocation(city.lat, city.long_); });
    // 15
    connect(clipboardMonitor_.get(), &ClipboardMonitor::onCopy, this, &NotchView::copyReaction);
    // 21 and 22: the scripted demo.
    handlers_.onChange<qint64>([this] { return settingsManager().demoTrigger(); }, [this](const qint64&) {
        // Any new trigger value restarts the demo at step 1, and the step handler below runs each
        // step.
        platform::log(QStringLiteral("NotchView: Starting Demo..."));
        settingsManager().setDemoStep(1);
    });
    handlers_.onChange<qint64>(
        [this] { return settingsManager().demoStep(); }, [this](const qint64& step) { demoStepChanged(step); });
    // The field losing the focus (a click elsewhere, Escape, a collapse) ends its dictation.
    handlers_.onChange<bool>([this] { return isFocused(); }, [this](const bool& focused) {
        // searchDictation_ is always set by this point, since installServices makes it before
        // registering.
        if (!focused)
            searchDictation_->cancel();
    });

    // The watched service values change outside our own setters.
    const auto invalidate = [this] { handlers_.invalidate(); };
    // These service values are not ViewStates, so without the invalidation their handlers would
    // never see a change.
    connect(hardwareMonitor_.get(), &HardwareMonitor::changed, this, invalidate);
    connect(clockManager_.get(), &ClockManager::timersChanged, this, invalidate);
    connect(settingsManager_.get(), &SettingsManager::changed, this, invalidate);
}

// ---- derived values

bool NotchView::isActive(const TimerModel& timer)
{
    return ActiveTimers::isActive(timer);
}

QList<TimerModel> NotchView::activeTimers() const
{
    if (!hasServices())
        return {};
    // An empty stopwatch list goes in because only the timers half is kept.
    return ActiveTimers::of(clockManager().timers(), {}).timers;
}

QList<StopwatchModel> NotchView::runningStopwatches() const
{
    if (!hasServices())
        return {};
    return ActiveTimers::of({}, clockManager().stopwatches()).stopwatches;
}

QStringList NotchView::filteredResults() const
{
    // Scans mockData in order; for example, "fin" matches only "Finder".
    QStringList results;
    const QString& text = textInput();
    // Without this check an empty text would match every entry, because every string contains the
    // empty one.
    if (text.isEmpty())
        return results;
    for (const QString& entry : mockData()) {
        if (entry.contains(text, Qt::CaseInsensitive))
            results << entry;
    }
    return results;
}

NotchView::Derived NotchView::derive() const
{
    // The defaults are the collapsed values.
    Derived d;
    // Before the window installs the services the panel is at rest.
    if (!hasServices()) {
        // Width 220 and centre height 44 give a frame of 220 + 10 + 80 = 310 by 44 + 10 = 54,
        // unscaled since scale stays 1.
        d.size = {d.collapsedWidth, 38, 44};
        d.frame = QSizeF(d.size.width + d.frameMargin + d.earAllowance, d.size.centerHeight + d.frameMargin);
        return d;
    }
    const SettingsManager& settings = settingsManager();
    // Kept raw for layoutAnimation's keys, even when the HUD's switch hides it.
    d.showHUD = hardwareMonitor().showHUD();
    d.showFullPlayer = showFullPlayer();
    d.showMirror = showMirror();
    // A test of a kind whose switch is off shows nothing: the settings tab stays as it is.
    d.hudVisible = hardwareMonitor().showHUD() && settings.enableHUD() && (!isTestingHUD() || isHUDKindEnabled());
    // A visible HUD overrides every reason to expand. Hover counts only when the panel is not
    // forced collapsed, and focus only with text typed.
    d.panelExpanded = ((isHovering() && !forceCollapsed()) || (isFocused() && !textInput().isEmpty()) || manualExpanded()
                          || showFullPlayer() || showMirror() || showClock() || showBox() || showCalendar() || showSettings()
                          || showControlCenter())
        && !d.hudVisible;
    // An active timer on a collapsed panel widens it from 220 to 360.
    d.collapsedWidth = clockManager().activeTimer() && !d.panelExpanded ? 360 : 220;
    const qsizetype results = textInput().isEmpty() ? 0 : filteredResults().size();
    // Results take 30 per row plus 20, but only when expanded and no full tab covers them; 3
    // results give 110. Typed text with no results, or with hidden ones, still takes 30.
    if (results > 0 && d.panelExpanded && !showFullPlayer() && !showMirror() && !showSettings())
        d.resultsHeight = static_cast<double>(results) * 30 + 20;
    else if (!textInput().isEmpty())
        d.resultsHeight = 30;
    // A track must be playing too: the media service's "Not Playing" name means none.
    d.mediaRowVisible = d.panelExpanded && textInput().isEmpty() && !showSettings() && !showMirror() && settings.showMediaRow()
        && mediaManager().trackName() != QLatin1String("Not Playing");

    // Counts active timers plus running stopwatches, for the size rule's activeCount.
    int activeCount = 0;
    for (const TimerModel& timer : clockManager().timers())
        activeCount += isActive(timer) ? 1 : 0;
    for (const StopwatchModel& stopwatch : clockManager().stopwatches())
        activeCount += stopwatch.isRunning ? 1 : 0;

    panel::PanelSizeRule::Inputs in;
    in.hudVisible = d.hudVisible;
    in.panelExpanded = d.panelExpanded;
    in.isRecording = speechManager().isRecording();
    // Capped at 1 << 20 = 1048576 characters before narrowing to int, so a huge transcript cannot
    // overflow it.
    in.recognizedTextLength = static_cast<int>(std::min<qsizetype>(speechManager().recognizedText().size(), 1 << 20));
    in.collapsedWidth = d.collapsedWidth;
    in.showClock = showClock();
    in.showCalendar = showCalendar();
    in.showControlCenter = showControlCenter();
    in.showBox = showBox();
    in.isEditingClipboard = boxManager().isEditingClipboard();
    in.droppedFilesCount = static_cast<int>(boxManager().droppedFiles().size());
    in.clipboardShown = settings.enableClipboardBox();
    in.clipboardExpanded = boxClipboardExpanded();
    // Less the expanded frame margin.
    in.room = visibleHeight() / settings::WindowScale::drawn(settings.windowScale()) - 5;
    in.controlCenterHeight = controlCenterHeight();
    in.showSettings = showSettings();
    in.showFullPlayer = showFullPlayer();
    in.showMirror = showMirror();
    in.mirrorSize = settings::dimensions(settings.mirrorSize());
    in.showSearchBar = showSearchBar();
    in.searchBarHeight = searchBarHeight();
    in.resultsHeight = d.resultsHeight;
    in.mediaRowVisible = d.mediaRowVisible;
    in.activeCount = activeCount;
    d.size = panel::PanelSizeRule::size(in);
    d.boxListHeight = panel::PanelSizeRule::boxListHeight(in);

    // Expanded: radius 20, margin 5 and no ears. Collapsed: 15, 10 and 80 of room for the ears.
    d.cornerRadius = d.panelExpanded ? 20 : 15;
    d.frameMargin = d.panelExpanded ? 5 : 10;
    d.earAllowance = d.panelExpanded ? 0 : 80;
    d.scale = settings.windowScale();
    // A size 220 wide with centre height 44, collapsed at scale 1.5, gives 310 × 1.5 = 465 by 54 ×
    // 1.5 = 81.
    d.frame = QSizeF((d.size.width + d.frameMargin + d.earAllowance) * d.scale, (d.size.centerHeight + d.frameMargin) * d.scale);
    return d;
}

bool NotchView::isTopButtonBarVisible() const
{
    if (!hasServices())
        return false;
    // Shown on hover or a launcher drag only over the home view; any listed tab or a recording
    // hides it. The calendar is not listed.
    return (isHovering() || draggedItem().has_value()) && !showSettings() && !showMirror() && !showClock() && !showBox()
        && !showFullPlayer() && !showControlCenter() && !speechManager().isRecording();
}

bool NotchView::isHUDKindEnabled() const
{
    if (!hasServices())
        return false;
    const SettingsManager& settings = settingsManager();
    // The three kinds each return their switch; the return after the switch covers any value
    // outside them.
    switch (hardwareMonitor().hudType()) {
    case HardwareMonitor::HUDType::volume:
        return settings.enableHUDVolume();
    case HardwareMonitor::HUDType::brightness:
        return settings.enableHUDBrightness();
    case HardwareMonitor::HUDType::keyboard:
        return settings.enableHUDKeyboard();
    }
    return false;
}

Animation NotchView::layoutAnimation(const Derived& before, const Derived& after, const Animation& change)
{
    // Only these four keys choose the root spring; other changes, such as a switch from clock to
    // box, keep their own animation.
    const bool keyed = before.showHUD != after.showHUD || before.panelExpanded != after.panelExpanded
        || before.showFullPlayer != after.showFullPlayer || before.showMirror != after.showMirror;
    return keyed ? rootSpring() : change;
}

// ---- hover and collapse

void NotchView::topStripHover(bool entered)
{
    // Leaving the strip does nothing here.
    if (!entered)
        return;
    showSearchBar.set(true, hoverInSpring);
    if (!isHovering())
        isHovering.set(true, hoverInSpring);
    // Not cancelled, and it checks nothing: leaving the strip at once still focuses the field.
    later(0.15, [this] { isFocused.set(true); });
}

void NotchView::panelHover(bool entered)
{
    // A launcher drag grabs the pointer, which the window hears as the pointer
    // leaving: that leave waits for the drag's end, when the pointer's place is known.
    if (!entered && draggedItem()) {
        leftDuringDrag_ = true;
        return;
    }
    // Any event past the drag case ends the wait, including a fresh enter.
    leftDuringDrag_ = false;
    // A settings test shrinks the panel to its HUD, away from the pointer
    // that pressed it: that is no leaving, unless the pointer stays away.
    if (!entered && isTestingHUD() && hardwareMonitor().showHUD()) {
        leftDuringHUDTest_ = true;
        return;
    }
    leftDuringHUDTest_ = false;
    // Every enter or leave that gets this far cancels the pending collapse, and a leave schedules
    // a new one below, so the latest leave wins.
    if (collapseWorkItem_)
        collapseWorkItem_->cancel();
    if (entered) {
        // A return within 3 s of a collapse reopens the tab it closed: a collapse at t = 10 with
        // settings open, then an enter at t = 12, reopens settings. "box" and "none" restore
        // nothing here.
        if (secondsSince(lastCollapseTime()) < 3.0) {
            const QString& mode = lastActiveMode();
            if (mode == QLatin1String("settings"))
                showSettings.set(true);
            else if (mode == QLatin1String("mirror"))
                showMirror.set(true);
            else if (mode == QLatin1String("control"))
                showControlCenter.set(true);
            else if (mode == QLatin1String("player"))
                showFullPlayer.set(true);
            else if (mode == QLatin1String("clock"))
                showClock.set(true);
        }
        // A copy within the last 2.5 s opens the box at once, without animation.
        if (secondsSince(copyGraceTime()) < 2.5)
            openBoxTab(Animation::none());
        isHovering.set(true, hoverInSpring);
        return;
    }
    // collapseDelay reads the settings service unchecked, so a leave needs the services installed.
    const double delay = collapseDelay();
    // The hover stays set until the collapse runs, so the panel stays open for the delay.
    const auto work = [alive = std::weak_ptr<bool>(alive_), this] {
        if (const auto token = alive.lock(); token && *token)
            collapse();
    };
    // Delays of 0.05 s or less run with zero delay: 0.03 becomes 0. The handle is kept so that the
    // next hover event can cancel it.
    collapseWorkItem_ = delay > 0.05 ? scheduler().after(delay, work) : scheduler().after(0, work);
}

double NotchView::collapseDelay() const
{
    const SettingsManager& s = settingsManager();
    double delay;
    // Tabs are checked in this order, so with settings and clock both open the settings delay
    // applies, at least 2 s.
    if (showSettings())
        delay = std::max(s.settingsDelay(), 2.0);
    else if (showClock())
        delay = s.clockDelay();
    else if (showFullPlayer())
        delay = s.musicDelay();
    else if (showMirror())
        delay = s.mirrorDelay();
    else if (showBox())
        // Files on their way in count: the box is not empty for long.
        delay = boxManager().droppedFiles().isEmpty() && !boxManager().isCopying() ? s.boxEmptyDelay() : s.boxDelay();
    else
        delay = textInput().isEmpty() ? s.homeEmptyDelay() : s.homeSearchDelay();
    // The presentation profile overrides everything with 2 s, even an open settings tab. Otherwise
    // the grace period raises the delay to at least 1 s, so 0.3 becomes 1.
    if (s.selectedProfile() == settings::AppProfile::presentation)
        return 2.0;
    if (gracePeriodActive())
        return std::max(delay, 1.0);
    return delay;
}

void NotchView::collapse()
{
    // The first open tab in this order becomes the mode panelHover restores; this order puts the
    // control center second, unlike collapseDelay's.
    QString mode = QStringLiteral("none");
    if (showSettings())
        mode = QStringLiteral("settings");
    else if (showControlCenter())
        mode = QStringLiteral("control");
    else if (showMirror())
        mode = QStringLiteral("mirror");
    else if (showFullPlayer())
        mode = QStringLiteral("player");
    else if (showClock())
        mode = QStringLiteral("clock");
    else if (showBox())
        mode = QStringLiteral("box");
    lastActiveMode.set(mode);
    // Stamped with the scheduler's clock, which is the one secondsSince reads.
    lastCollapseTime.set(scheduler().now());

    const Animation& a = collapseSpring;
    isHovering.set(false, a);
    isFocused.set(false, a);
    showSearchBar.set(false, a);
    forceCollapsed.set(false, a);
    clearFlags({&showSettings, &showControlCenter, &showMirror, &showFullPlayer, &showClock}, a);
    // The box is closed on its own, so its files are emptied only when it was open and the setting
    // asks for it.
    if (showBox()) {
        if (settingsManager().clearBoxOnExit())
            boxManager().clearFiles();
        showBox.set(false, a);
    }
    manualExpanded.set(false, a);
}

void NotchView::startGracePeriod()
{
    gracePeriodActive.set(true);
    // Never cancelled: a second call within the second is cut short by the first one's reset.
    later(1.0, [this] { gracePeriodActive.set(false); });
}

// ---- search and buttons

void NotchView::onSelectResult(const QString& text)
{
    // The text goes into history even when it opens nothing, and the field is cleared before
    // routing.
    searchHistory.set(searchHistory() + QStringList{text});
    textInput.set(QString());
    auto& workspace = platform::get<platform::Workspace>();
    const panel::SearchTarget target = panel::classifySearch(text);
    switch (target.kind) {
    case panel::SearchTarget::Kind::address:
        workspace.openUrl(target.url);
        break;
    case panel::SearchTarget::Kind::place:
        // Only these three place names are told apart; any other place opens the first Downloads
        // location, if one is reported.
        if (target.place == QLatin1String("Finder")) {
            workspace.openFolderViewer(QDir::homePath());
        } else if (target.place == QLatin1String("System Settings")) {
            workspace.openApplication(target.place);
        } else if (target.place == QLatin1String("Applications")) {
            workspace.openUrl(QUrl::fromLocalFile(workspace.applicationsFolder()));
        } else {
            const QString downloads = QStandardPaths::standardLocations(QStandardPaths::DownloadLocation).value(0);
            if (!downloads.isEmpty())
                workspace.openUrl(QUrl::fromLocalFile(downloads));
        }
        break;
    case panel::SearchTarget::Kind::webSearch:
        // Only a valid URL is opened; an invalid one leaves only the history entry and the cleared
        // field.
        if (target.url.isValid())
            workspace.openUrl(target.url);
        break;
    }
    // Losing focus here also cancels any dictation, through the focus handler.
    isFocused.set(false);
}

void NotchView::onMicTap()
{
    // Focuses first, since a later loss of focus is what cancels the dictation.
    isFocused.set(true);
    // This desktop has no dictation of its own: the speech service takes its place.
    searchDictation_->toggle();
}

void NotchView::onSwipeRight()
{
    // Unlike openBoxTab, this leaves the settings tab open.
    const Animation a = Animation::standard();
    showBox.set(true, a);
    manualExpanded.set(true, a);
    clearFlags({&showFullPlayer, &showMirror, &showClock}, a);
}

// Unanimated. forceCollapsed keeps hover from reopening the panel until a collapse or the
// expansion toggle clears it.
void NotchView::closeButton()
{
    textInput.set(QString());
    isFocused.set(false);
    forceCollapsed.set(true);
    manualExpanded.set(false);
}

void NotchView::settingsButton()
{
    showSettings.set(true, Animation::standard());
}

void NotchView::collapsePlayer()
{
    showFullPlayer.set(false, Animation::standard());
}

void NotchView::closeControlCenter()
{
    showControlCenter.set(false, Animation::standard());
}

void NotchView::closeCalendar()
{
    showCalendar.set(false, Animation::standard());
}

void NotchView::closeClock()
{
    showClock.set(false, Animation::standard());
}

// Same emptying rule as collapse; it also drops the manual hold that openBoxTab set.
void NotchView::closeBox()
{
    const Animation a = Animation::standard();
    if (settingsManager().clearBoxOnExit())
        boxManager().clearFiles();
    showBox.set(false, a);
    manualExpanded.set(false, a);
}

void NotchView::testHUD()
{
    // Marks the HUD as a test: derive then checks its kind's switch, and panelHover defers leaves
    // while it shows.
    isTestingHUD.set(true);
}

void NotchView::settingsHover(bool entered)
{
    if (!entered)
        return;
    // Reasserts the hover and cancels any pending collapse, keeping the panel open over the
    // settings.
    isHovering.set(true);
    if (collapseWorkItem_)
        collapseWorkItem_->cancel();
}
