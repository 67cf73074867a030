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
#include "platform/Accessibility.h"
#include "platform/ItemProvider.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/Pasteboard.h"
#include "platform/Platform.h"
#include "platform/Responder.h"
#include "platform/Workspace.h"
#include "settings/SettingsManager.h"
#include "settings/WindowScale.h"
#include "status/HardwareMonitor.h"
#include "status/HardwareStatus.h"

#include <QDir>
#include <QGraphicsScene>
#include <QGuiApplication>
#include <QStandardPaths>
#include <QWindow>

#include <algorithm>
#include <atomic>
#include <cmath>

using ui::Animation;
using Action = settings::NotchHotCornerAction;

namespace {
platform::Scheduler& scheduler()
{
    return platform::get<platform::Scheduler>();
}

const Animation hoverInSpring = Animation::spring(0.4, 0.7, 0);
const Animation collapseSpring = Animation::spring(0.2, 0.7, 0);
const Animation bounceSpring = Animation::spring(0.3, 0.5, 0);
} // namespace

NotchView::NotchView(QGraphicsItem* parent) : ui::View(parent)
{
    setObjectName(QStringLiteral("NotchView"));
}

NotchView::~NotchView()
{
    *alive_ = false;
    if (collapseWorkItem_)
        collapseWorkItem_->cancel();
    // The services outlive nothing of ours: cut their signals before they go.
    for (QObject* service : std::initializer_list<QObject*>{mediaManager_.get(), hardwareMonitor_.get(),
             settingsManager_.get(), cameraManager_.get(), clockManager_.get(), boxManager_.get(), calendarManager_.get(),
             clipboardMonitor_.get(), hardwareStatus_.get(), speechManager_.get()}) {
        if (service)
            QObject::disconnect(service, nullptr, this, nullptr);
    }
    if (cameraManager_)
        cameraManager_->onPhotoCaptured = nullptr;
}

const QStringList& NotchView::mockData()
{
    static const QStringList entries{QStringLiteral("NotchView"), QStringLiteral("main"), QStringLiteral("Package"),
        QStringLiteral("System Settings"), QStringLiteral("Finder"), QStringLiteral("Applications"),
        QStringLiteral("Downloads"), QStringLiteral("Documents"), QStringLiteral("ZORIM Project")};
    return entries;
}

QDateTime NotchView::distantPast()
{
    return QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC);
}

void NotchView::stateDidChange(const Animation& animation)
{
    lastAnimation_ = animation;
    handlers_.invalidate();
    Q_EMIT stateChanged(animation);
}

void NotchView::later(double seconds, std::function<void()> step)
{
    scheduler().after(seconds, [alive = std::weak_ptr<bool>(alive_), step = std::move(step)] {
        if (const auto token = alive.lock(); token && *token)
            step();
    });
}

void NotchView::nextTurn(std::function<void()> step)
{
    scheduler().async([alive = std::weak_ptr<bool>(alive_), step = std::move(step)] {
        if (const auto token = alive.lock(); token && *token)
            step();
    });
}

double NotchView::secondsSince(const QDateTime& moment) const
{
    return platform::secondsBetween(moment, scheduler().now());
}

void NotchView::clearFlags(std::initializer_list<panel::ViewState<bool>*> flags, const Animation& animation)
{
    for (auto* flag : flags)
        flag->set(false, animation);
}

void NotchView::openBoxTab(const Animation& animation)
{
    showBox.set(true, animation);
    manualExpanded.set(true, animation);
    clearFlags({&showSettings, &showMirror, &showFullPlayer, &showClock}, animation);
}

// ---- services

void NotchView::installServices()
{
    if (hasServices())
        return;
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
    searchDictation_ = std::make_unique<panel::SearchDictation>(*speechManager_, textInput.binding());
    registerHandlers();
}

QVariant NotchView::itemChange(GraphicsItemChange change, const QVariant& value)
{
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
        if (!ringing)
            return;
        const Animation a = Animation::standard();
        manualExpanded.set(true, a);
        showClock.set(true, a);
        clockManager().setMode(ClockMode::timer);
        clearFlags({&showSettings, &showMirror, &showFullPlayer}, a);
    });
    // 12: a drag over the notch opens the box.
    handlers_.onChange<bool>([this] { return isDraggingFile(); }, [this](const bool& dragging) {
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
        platform::log(QStringLiteral("NotchView: Starting Demo..."));
        settingsManager().setDemoStep(1);
    });
    handlers_.onChange<qint64>(
        [this] { return settingsManager().demoStep(); }, [this](const qint64& step) { demoStepChanged(step); });
    // The field losing the focus (a click elsewhere, Escape, a collapse) ends its dictation.
    handlers_.onChange<bool>([this] { return isFocused(); }, [this](const bool& focused) {
        if (!focused)
            searchDictation_->cancel();
    });

    // The watched service values change outside our own setters.
    const auto invalidate = [this] { handlers_.invalidate(); };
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
    QStringList results;
    const QString& text = textInput();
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
    Derived d;
    // Before the window installs the services the panel is at rest.
    if (!hasServices()) {
        d.size = {d.collapsedWidth, 38, 44};
        d.frame = QSizeF(d.size.width + d.frameMargin + d.earAllowance, d.size.centerHeight + d.frameMargin);
        return d;
    }
    const SettingsManager& settings = settingsManager();
    d.showHUD = hardwareMonitor().showHUD();
    d.showFullPlayer = showFullPlayer();
    d.showMirror = showMirror();
    // A test of a kind whose switch is off shows nothing: the settings tab stays as it is.
    d.hudVisible = hardwareMonitor().showHUD() && settings.enableHUD() && (!isTestingHUD() || isHUDKindEnabled());
    d.panelExpanded = ((isHovering() && !forceCollapsed()) || (isFocused() && !textInput().isEmpty()) || manualExpanded()
                          || showFullPlayer() || showMirror() || showClock() || showBox() || showCalendar() || showSettings()
                          || showControlCenter())
        && !d.hudVisible;
    d.collapsedWidth = clockManager().activeTimer() && !d.panelExpanded ? 360 : 220;
    const qsizetype results = textInput().isEmpty() ? 0 : filteredResults().size();
    if (results > 0 && d.panelExpanded && !showFullPlayer() && !showMirror() && !showSettings())
        d.resultsHeight = static_cast<double>(results) * 30 + 20;
    else if (!textInput().isEmpty())
        d.resultsHeight = 30;
    d.mediaRowVisible = d.panelExpanded && textInput().isEmpty() && !showSettings() && !showMirror() && settings.showMediaRow()
        && mediaManager().trackName() != QLatin1String("Not Playing");

    int activeCount = 0;
    for (const TimerModel& timer : clockManager().timers())
        activeCount += isActive(timer) ? 1 : 0;
    for (const StopwatchModel& stopwatch : clockManager().stopwatches())
        activeCount += stopwatch.isRunning ? 1 : 0;

    panel::PanelSizeRule::Inputs in;
    in.hudVisible = d.hudVisible;
    in.panelExpanded = d.panelExpanded;
    in.isRecording = speechManager().isRecording();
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

    d.cornerRadius = d.panelExpanded ? 20 : 15;
    d.frameMargin = d.panelExpanded ? 5 : 10;
    d.earAllowance = d.panelExpanded ? 0 : 80;
    d.scale = settings.windowScale();
    d.frame = QSizeF((d.size.width + d.frameMargin + d.earAllowance) * d.scale, (d.size.centerHeight + d.frameMargin) * d.scale);
    return d;
}

bool NotchView::isTopButtonBarVisible() const
{
    if (!hasServices())
        return false;
    return (isHovering() || draggedItem().has_value()) && !showSettings() && !showMirror() && !showClock() && !showBox()
        && !showFullPlayer() && !showControlCenter() && !speechManager().isRecording();
}

bool NotchView::isHUDKindEnabled() const
{
    if (!hasServices())
        return false;
    const SettingsManager& settings = settingsManager();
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
    const bool keyed = before.showHUD != after.showHUD || before.panelExpanded != after.panelExpanded
        || before.showFullPlayer != after.showFullPlayer || before.showMirror != after.showMirror;
    return keyed ? rootSpring() : change;
}

// ---- hover and collapse

void NotchView::topStripHover(bool entered)
{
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
    leftDuringDrag_ = false;
    // A settings test shrinks the panel to its HUD, away from the pointer
    // that pressed it: that is no leaving, unless the pointer stays away.
    if (!entered && isTestingHUD() && hardwareMonitor().showHUD()) {
        leftDuringHUDTest_ = true;
        return;
    }
    leftDuringHUDTest_ = false;
    if (collapseWorkItem_)
        collapseWorkItem_->cancel();
    if (entered) {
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
        if (secondsSince(copyGraceTime()) < 2.5)
            openBoxTab(Animation::none());
        isHovering.set(true, hoverInSpring);
        return;
    }
    const double delay = collapseDelay();
    // The hover stays set until the collapse runs, so the panel stays open for the delay.
    const auto work = [alive = std::weak_ptr<bool>(alive_), this] {
        if (const auto token = alive.lock(); token && *token)
            collapse();
    };
    collapseWorkItem_ = delay > 0.05 ? scheduler().after(delay, work) : scheduler().after(0, work);
}

double NotchView::collapseDelay() const
{
    const SettingsManager& s = settingsManager();
    double delay;
    if (showSettings())
        delay = std::max(s.settingsDelay(), 2.0);
    else if (showClock())
        delay = s.clockDelay();
    else if (showFullPlayer())
        delay = s.musicDelay();
    else if (showMirror())
        delay = s.mirrorDelay();
    else if (showBox())
        delay = boxManager().droppedFiles().isEmpty() ? s.boxEmptyDelay() : s.boxDelay();
    else
        delay = textInput().isEmpty() ? s.homeEmptyDelay() : s.homeSearchDelay();
    if (s.selectedProfile() == settings::AppProfile::presentation)
        return 2.0;
    if (gracePeriodActive())
        return std::max(delay, 1.0);
    return delay;
}

void NotchView::collapse()
{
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
    lastCollapseTime.set(scheduler().now());

    const Animation& a = collapseSpring;
    isHovering.set(false, a);
    isFocused.set(false, a);
    showSearchBar.set(false, a);
    forceCollapsed.set(false, a);
    clearFlags({&showSettings, &showControlCenter, &showMirror, &showFullPlayer, &showClock}, a);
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

// ---- first appearance, monitors and push-to-talk

void NotchView::appear()
{
    if (appeared_)
        return;
    appeared_ = true;
    installServices();
    auto& input = platform::get<platform::InputMonitors>();
    input.addLocalKeyDownMonitor([this](const platform::KeyEvent& e) { return handleZoomKey(e); });
    mediaManager().startPolling();
    cameraManager().checkPermission();
    later(2.0, [] {
        platform::log(QStringLiteral("NotchView: Skipping Explicit Speech Auth (Crasher)..."));
        if (!platform::get<platform::Accessibility>().isProcessTrusted())
            platform::log(QStringLiteral("NotchView: WARNING - Accessibility Permissions NOT Granted. Fn Key may not work."));
    });
    cameraManager().onPhotoCaptured = [alive = std::weak_ptr<bool>(alive_), this](const QUrl& url) {
        if (const auto token = alive.lock(); token && *token)
            photoCaptured(url);
    };
    hardwareMonitor().startMonitoring();
    const settings::City city = settingsManager().selectedCity();
    clockManager().updateLocation(city.lat, city.long_);
    input.addLocalScrollWheelMonitor([this](const platform::ScrollEvent& e) { return handleScroll(e); });
    input.addLocalKeyDownMonitor([this](const platform::KeyEvent& e) { return handleEditKey(e); });
    if (QWindow* window = QGuiApplication::topLevelWindows().value(0)) {
        if (!window->flags().testFlag(Qt::WindowStaysOnTopHint))
            window->setFlag(Qt::WindowStaysOnTopHint, true);
        window->raise();
    }
    input.addGlobalFlagsChangedMonitor([this](const platform::ModifierFlags& f) { handleFlagsChanged(f); });
}

void NotchView::setWindowScale(double value)
{
    settingsManager().setWindowScale(value);
}

bool NotchView::handleZoomKey(const platform::KeyEvent& event)
{
    if (!isHovering() && !isFocused())
        return true;
    if (!event.modifiers.command)
        return true;
    // From the scale on screen: a bad stored factor must not swallow the first presses.
    const double scale = settings::WindowScale::drawn(settingsManager().windowScale());
    if (event.characters == QLatin1String("=") || event.characters == QLatin1String("+")) {
        setWindowScale(std::min(scale + 0.1, settings::WindowScale::largest));
        return false;
    }
    if (event.characters == QLatin1String("-")) {
        setWindowScale(std::max(scale - 0.1, settings::WindowScale::smallest));
        return false;
    }
    if (event.characters == QLatin1String("0")) {
        setWindowScale(1.0);
        return false;
    }
    return true;
}

bool NotchView::handleScroll(const platform::ScrollEvent& event)
{
    // A broken device's NaN or endless delta moves nothing; the event is judged as still.
    const auto finite = [](double v) { return std::isfinite(v) ? v : 0.0; };
    const double dx = finite(event.deltaX);
    const double dy = finite(event.deltaY);
    HardwareMonitor& hud = hardwareMonitor();
    if (hud.showHUD()) {
        const double delta = dy * 0.002;
        if (hud.hudType() == HardwareMonitor::HUDType::volume)
            hud.setVolume(std::min(1.0, std::max(0.0, hud.currentVolume() + delta)));
        else
            hud.setBrightness(std::min(1.0, std::max(0.0, hud.currentBrightness() + delta)));
        return false;
    }
    if (std::abs(dx) > 0.8 && std::abs(dy) < std::abs(dx)) {
        if (!showSettings() && !showMirror() && !showFullPlayer() && !showClock())
            return true;
        nextTurn([this] { clearFlags({&showSettings, &showMirror, &showFullPlayer, &showClock}, Animation::standard()); });
        return false;
    }
    return true;
}

bool NotchView::handleEditKey(const platform::KeyEvent& event)
{
    namespace key = platform::keycode;
    const Animation anim = Animation::standard();
    if (event.keyCode == key::leftArrow) {
        if (!showSettings() && !showMirror() && !showFullPlayer() && !showClock())
            return true;
        clearFlags({&showSettings, &showMirror, &showFullPlayer, &showClock}, anim);
        return false;
    }
    if (event.keyCode == key::escape) {
        clearFlags({&showSettings, &showMirror, &showFullPlayer, &manualExpanded}, anim);
        textInput.set(QString(), anim);
        forceCollapsed.set(false, anim);
        isFocused.set(false, anim);
        return false;
    }
    auto& responder = platform::get<platform::Responder>();
    if (event.modifiers.command) {
        const char* action = event.keyCode == key::a ? "selectAll:"
            : event.keyCode == key::x                ? "cut:"
            : event.keyCode == key::c                ? "copy:"
            : event.keyCode == key::v                ? "paste:"
                                                     : nullptr;
        if (!action)
            return true;
        responder.sendAction(QString::fromLatin1(action));
        return false;
    }
    if (event.keyCode == key::v && event.modifiers.control) {
        responder.sendAction(QStringLiteral("paste:"));
        return false;
    }
    return true;
}

void NotchView::handleFlagsChanged(const platform::ModifierFlags& flags)
{
    const bool pressed = flags.function;
    if (pressed == isFnKeyPressed())
        return;
    nextTurn([this, pressed] {
        isFnKeyPressed.set(pressed);
        if (pressed)
            speechManager().startRecording();
        else
            speechManager().stopRecording();
    });
}

// ---- drops, copies and photos

bool NotchView::performDrop(const QList<std::shared_ptr<platform::ItemProvider>>& providers)
{
    loadUrls(providers, [alive = std::weak_ptr<bool>(alive_), this](const QList<QUrl>& urls) {
        if (const auto token = alive.lock(); !token || !*token)
            return;
        boxManager().addFiles(urls);
        const Animation a = Animation::standard();
        showBox.set(true, a);
        manualExpanded.set(true, a);
        // A turn later, once the box store has published the files.
        nextTurn([this] { Q_EMIT dropFiled(); });
    });
    return true;
}

void NotchView::loadUrls(const QList<std::shared_ptr<platform::ItemProvider>>& providers,
    std::function<void(const QList<QUrl>&)> completion)
{
    platform::ItemProvider::loadFileUrls(providers, std::move(completion));
}

void NotchView::copyReaction()
{
    copyGraceTime.set(scheduler().now());
    rippleScale.set(1.0);
    rippleOpacity.set(0.9);
    // The ring must be drawn at these values before it fades: a fade set in
    // the same turn would be seen as one change from rest to rest.
    nextTurn([this] {
        const Animation fade = Animation::easeOut(0.6);
        rippleScale.set(1.25, fade);
        rippleOpacity.set(0.0, fade);
    });
    notchScale.set(1.05, bounceSpring);
    later(0.1, [this] { notchScale.set(1.0, bounceSpring); });

    const bool open = manualExpanded() || isHovering() || showBox() || showSettings() || showMirror() || showFullPlayer()
        || showClock();
    if (!open)
        return;
    const auto& pasteboard = platform::get<platform::Pasteboard>();
    const std::optional<QString> text = pasteboard.string();
    if (!text)
        return;
    // A password manager's copy is a secret: it never becomes a file in the box.
    if (pasteboard.isConcealed())
        return;
    openBoxTab(Animation::standard());
    boxManager().addText(*text);
}

void NotchView::photoCaptured(const QUrl& url)
{
    boxManager().addFiles({url});
    boxButtonScale.set(1.3, bounceSpring);
    later(0.15, [this] { boxButtonScale.set(1.0, bounceSpring); });
}

// ---- ears and demo

void NotchView::performNotchAction(settings::NotchHotCornerAction action)
{
    panel::ViewState<bool>* tab = nullptr;
    switch (action) {
    case Action::calendar:
        tab = &showCalendar;
        break;
    case Action::clock:
        tab = &showClock;
        break;
    case Action::control:
        tab = &showControlCenter;
        break;
    case Action::box:
        tab = &showBox;
        break;
    case Action::mirror:
        tab = &showMirror;
        break;
    case Action::smartMirror: {
        const MediaManager& media = mediaManager();
        const bool musicActive = media.isPlaying()
            || (media.trackName() != QLatin1String("Not Playing") && !media.trackName().isEmpty());
        tab = musicActive ? &showFullPlayer : &showMirror;
        break;
    }
    case Action::settings:
        tab = &showSettings;
        break;
    case Action::none:
        return;
    }
    const Animation a = Animation::standard();
    for (auto* flag : {&showSettings, &showMirror, &showBox, &showFullPlayer, &showClock, &showCalendar, &showControlCenter}) {
        if (flag != tab)
            flag->set(false, a);
    }
    tab->set(true, a);
    manualExpanded.set(true, a);
}

void NotchView::demoStepChanged(qint64 step)
{
    SettingsManager& settings = settingsManager();
    const auto advance = [this](double seconds, qint64 next) {
        later(seconds, [this, next] { settingsManager().setDemoStep(next); });
    };
    const Animation standard = Animation::standard();
    switch (step) {
    case 1:
        clearFlags({&manualExpanded, &isHovering, &showSettings, &showMirror, &showFullPlayer, &showBox, &showCalendar,
                       &showControlCenter},
            standard);
        textInput.set(QString(), standard);
        advance(1.0, 2);
        break;
    case 2: {
        const Animation spring = Animation::spring(0.5, 0.7, 0);
        isHovering.set(true, spring);
        manualExpanded.set(true, spring);
        advance(1.0, 3);
        break;
    }
    case 3:
        textInput.set(QStringLiteral("Hello "));
        advance(0.2, 4);
        break;
    case 4:
        textInput.set(QStringLiteral("Hello ZORIM"));
        advance(1.5, 5);
        break;
    case 5:
        clearFlags({&manualExpanded, &isHovering}, standard);
        textInput.set(QString(), standard);
        showCalendar.set(true, standard);
        advance(3.0, 6);
        break;
    case 6:
        showCalendar.set(false, standard);
        showMirror.set(true, standard);
        advance(3.0, 7);
        break;
    case 7:
        showMirror.set(false, standard);
        settings.setDemoStep(0);
        break;
    default:
        break;
    }
}

// ---- search and buttons

void NotchView::onSelectResult(const QString& text)
{
    searchHistory.set(searchHistory() + QStringList{text});
    textInput.set(QString());
    auto& workspace = platform::get<platform::Workspace>();
    const panel::SearchTarget target = panel::classifySearch(text);
    switch (target.kind) {
    case panel::SearchTarget::Kind::address:
        workspace.openUrl(target.url);
        break;
    case panel::SearchTarget::Kind::place:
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
        if (target.url.isValid())
            workspace.openUrl(target.url);
        break;
    }
    isFocused.set(false);
}

void NotchView::onMicTap()
{
    isFocused.set(true);
    // This desktop has no dictation of its own: the speech service takes its place.
    searchDictation_->toggle();
}

void NotchView::onSwipeRight()
{
    const Animation a = Animation::standard();
    showBox.set(true, a);
    manualExpanded.set(true, a);
    clearFlags({&showFullPlayer, &showMirror, &showClock}, a);
}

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
    isTestingHUD.set(true);
}

void NotchView::settingsHover(bool entered)
{
    if (!entered)
        return;
    isHovering.set(true);
    if (collapseWorkItem_)
        collapseWorkItem_->cancel();
}
