/*
 * Holds the HUD's own levels, the mute flag, the show flag and the event tokens. Every setter
 * stores its value and announces it: first its own signal, then changed(). setVolume,
 * setBrightness and setKeyboardBrightness clamp the level to 0...1, set the HUD type first, and
 * then call showHUD. showHUD shows the HUD and replaces any pending hide with a new one 2 seconds
 * out, so the HUD hides 2 seconds after the last change.
 */
#include "status/HardwareMonitor.h"

#include "platform/Platform.h"

#include <algorithm>

namespace {
// NaN lands on 0, like the larger-of-0 step it passes through first.
double clampLevel(double level)
{
    // Examples: 1.4 becomes 1 and -0.2 becomes 0.
    return std::min(1.0, std::max(0.0, level));
}
} // namespace

HardwareMonitor::HardwareMonitor() = default;

HardwareMonitor::~HardwareMonitor()
{
    // Cancels the pending hide, whose callback captures this.
    if (hudTimer_)
        hudTimer_->cancel();
}

void HardwareMonitor::announce(void (HardwareMonitor::*signal)())
{
    // The specific signal goes out before changed(), and both fire after the field is stored.
    Q_EMIT(this->*signal)();
    Q_EMIT changed();
}

// No equality check: each call emits both signals even when the value is the same.
#define ZORIM_HUD_SETTER(Type, name, Name)                \
    void HardwareMonitor::set##Name(Type value)           \
    {                                                     \
        name##_ = value;                                  \
        announce(&HardwareMonitor::name##Changed);        \
    }

ZORIM_HUD_SETTER(bool, showHUD, ShowHUD)
ZORIM_HUD_SETTER(HardwareMonitor::HUDType, hudType, HudType)
ZORIM_HUD_SETTER(double, currentVolume, CurrentVolume)
ZORIM_HUD_SETTER(double, currentBrightness, CurrentBrightness)
ZORIM_HUD_SETTER(double, currentKeyboardBrightness, CurrentKeyboardBrightness)
ZORIM_HUD_SETTER(bool, isMuted, IsMuted)
ZORIM_HUD_SETTER(const QUuid&, toggleExpansionEvent, ToggleExpansionEvent)
ZORIM_HUD_SETTER(const QUuid&, toggleMirrorEvent, ToggleMirrorEvent)
ZORIM_HUD_SETTER(const QUuid&, togglePlayerEvent, TogglePlayerEvent)
ZORIM_HUD_SETTER(const QUuid&, toggleSettingsEvent, ToggleSettingsEvent)
ZORIM_HUD_SETTER(const QUuid&, toggleClockEvent, ToggleClockEvent)

#undef ZORIM_HUD_SETTER

void HardwareMonitor::startMonitoring() {}

void HardwareMonitor::setVolume(double level, bool showHUD)
{
    // The type is set before the level, so listeners to the volume change already see the volume
    // HUD type.
    if (showHUD)
        setHudType(HUDType::volume);
    setCurrentVolume(clampLevel(level));
    // Derived after clamping: a level of 0 or below mutes, and any positive level unmutes.
    setIsMuted(currentVolume_ == 0.0);
    if (showHUD)
        this->showHUD(HUDType::volume);
}

void HardwareMonitor::setBrightness(double level)
{
    setHudType(HUDType::brightness);
    setCurrentBrightness(clampLevel(level));
    showHUD(HUDType::brightness);
}

void HardwareMonitor::setKeyboardBrightness(double level)
{
    setHudType(HUDType::keyboard);
    setCurrentKeyboardBrightness(clampLevel(level));
    showHUD(HUDType::keyboard);
}

void HardwareMonitor::toggleMute(bool showHUD)
{
    // Flips the flag alone; the stored volume is left as it is.
    setIsMuted(!isMuted_);
    if (showHUD)
        this->showHUD(HUDType::volume);
}

void HardwareMonitor::showHUD(HUDType type)
{
    setHudType(type);
    setShowHUD(true);
    if (hudTimer_)
        hudTimer_->cancel();
    // Example: with changes at 0 s and 1 s, the first timer is cancelled and the HUD hides at 3 s.
    hudTimer_ = platform::get<platform::Scheduler>().after(2.0, [this] { setShowHUD(false); });
}
