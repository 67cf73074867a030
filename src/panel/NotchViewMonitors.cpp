// The root view's part in the application's event monitors: zoom keys,
// scrolls over the HUD and the tabs, editing keys and the Fn key, all
// installed once when the view first appears.
#include "panel/NotchView.h"

#include "camera/CameraManager.h"
#include "clock/ClockManager.h"
#include "dictation/SpeechManager.h"
#include "media/MediaManager.h"
#include "platform/Accessibility.h"
#include "platform/Log.h"
#include "platform/Platform.h"
#include "platform/Responder.h"
#include "settings/SettingsManager.h"
#include "settings/WindowScale.h"
#include "status/HardwareMonitor.h"

#include <QGuiApplication>
#include <QWindow>

#include <algorithm>
#include <cmath>

using ui::Animation;

// Runs once; appeared_ makes any later call return at once. It registers the zoom-key monitor, the
// scroll monitor, the edit-key monitor and the global modifier monitor in that order, among
// starting the managers.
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
    // The weak token makes a capture reported after the view's alive_ flag is gone or false do
    // nothing.
    cameraManager().onPhotoCaptured = [alive = std::weak_ptr<bool>(alive_), this](const QUrl& url) {
        if (const auto token = alive.lock(); token && *token)
            photoCaptured(url);
    };
    hardwareMonitor().startMonitoring();
    const settings::City city = settingsManager().selectedCity();
    clockManager().updateLocation(city.lat, city.long_);
    input.addLocalScrollWheelMonitor([this](const platform::ScrollEvent& e) { return handleScroll(e); });
    input.addLocalKeyDownMonitor([this](const platform::KeyEvent& e) { return handleEditKey(e); });
    // Only the first top-level window is pinned on top and raised; with no window, this step is
    // skipped.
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

// Returns false, consuming the event, only for Command with =, +, - or 0 while hovering or
// focused; everything else returns true. For example, a drawn scale of 1.0 with "+" becomes 1.1,
// capped at WindowScale::largest.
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

// While the HUD shows, vertical scrolling moves volume or brightness by 0.002 per delta unit,
// clamped to 0 to 1. For example, dy 50 at volume 0.5 gives 0.6.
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
    // A mostly horizontal swipe, with |dx| above 0.8 and larger than |dy|, closes the four tabs on
    // the next turn. It is consumed only if one of them was open. For example, dx 2 and dy 1
    // qualifies, but dx 0.5 does not.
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
    // Unlike the swipe, the left arrow closes the same four tabs at once.
    if (event.keyCode == key::leftArrow) {
        if (!showSettings() && !showMirror() && !showFullPlayer() && !showClock())
            return true;
        clearFlags({&showSettings, &showMirror, &showFullPlayer, &showClock}, anim);
        return false;
    }
    // Escape also collapses the manual expansion, empties the text, clears forceCollapsed and
    // focus, and is always consumed.
    if (event.keyCode == key::escape) {
        clearFlags({&showSettings, &showMirror, &showFullPlayer, &manualExpanded}, anim);
        textInput.set(QString(), anim);
        forceCollapsed.set(false, anim);
        isFocused.set(false, anim);
        return false;
    }
    auto& responder = platform::get<platform::Responder>();
    // Command with A, X, C or V sends the matching responder action; any other Command key passes
    // through.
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

// fnTurnsPending_ counts scheduled turns that have not yet run, and fnLastTurn_ is the state last
// scheduled. An event matching the shown state is dropped only when nothing is pending or the
// pending turn already carries it. For example, if a press is still pending when the release
// arrives, pressed is false like the flag, but the pending count is 1 and the last turn is true,
// so the release is scheduled and recording stops.
void NotchView::handleFlagsChanged(const platform::ModifierFlags& flags)
{
    const bool pressed = flags.function;
    // A quick tap's release can come before the press has had its turn; it
    // still has to stop what the press starts.
    if (pressed == isFnKeyPressed() && (fnTurnsPending_ == 0 || fnLastTurn_ == pressed))
        return;
    ++fnTurnsPending_;
    fnLastTurn_ = pressed;
    // Turns run in the order the events came, so a start is always followed by its stop.
    nextTurn([this, pressed] {
        --fnTurnsPending_;
        isFnKeyPressed.set(pressed);
        if (pressed)
            speechManager().startRecording();
        else
            speechManager().stopRecording();
    });
}
