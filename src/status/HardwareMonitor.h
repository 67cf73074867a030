#pragma once

#include "platform/Scheduler.h"

#include <QObject>
#include <QUuid>

#include <optional>

// The HUD model: the panel's own volume, brightness and keyboard-backlight
// levels, the mute flag, and a HUD that hides 2 seconds after the last change.
// The levels are never read from or written to the system.
class HardwareMonitor : public QObject {
    Q_OBJECT
public:
    enum class HUDType { volume, brightness, keyboard };

    HardwareMonitor();
    ~HardwareMonitor() override;

    bool showHUD() const { return showHUD_; }
    void setShowHUD(bool value);
    HUDType hudType() const { return hudType_; }
    void setHudType(HUDType value);
    double currentVolume() const { return currentVolume_; }
    void setCurrentVolume(double value);
    double currentBrightness() const { return currentBrightness_; }
    void setCurrentBrightness(double value);
    double currentKeyboardBrightness() const { return currentKeyboardBrightness_; }
    void setCurrentKeyboardBrightness(double value);
    bool isMuted() const { return isMuted_; }
    void setIsMuted(bool value);

    // Tokens: only a change of value counts; the root view toggles a panel state on each.
    QUuid toggleExpansionEvent() const { return toggleExpansionEvent_; }
    void setToggleExpansionEvent(const QUuid& value);
    QUuid toggleMirrorEvent() const { return toggleMirrorEvent_; }
    void setToggleMirrorEvent(const QUuid& value);
    QUuid togglePlayerEvent() const { return togglePlayerEvent_; }
    void setTogglePlayerEvent(const QUuid& value);
    QUuid toggleSettingsEvent() const { return toggleSettingsEvent_; }
    void setToggleSettingsEvent(const QUuid& value);
    QUuid toggleClockEvent() const { return toggleClockEvent_; }
    void setToggleClockEvent(const QUuid& value);

    void startMonitoring();
    // Each stores its level limited to 0...1 and shows the HUD of its kind.
    // The player's own volume controls store the level without the HUD, which
    // would otherwise take the player's place under the pointer.
    void setVolume(double level, bool showHUD = true);
    void setBrightness(double level);
    void setKeyboardBrightness(double level);
    void toggleMute(bool showHUD = true);

Q_SIGNALS:
    void changed();
    void showHUDChanged();
    void hudTypeChanged();
    void currentVolumeChanged();
    void currentBrightnessChanged();
    void currentKeyboardBrightnessChanged();
    void isMutedChanged();
    void toggleExpansionEventChanged();
    void toggleMirrorEventChanged();
    void togglePlayerEventChanged();
    void toggleSettingsEventChanged();
    void toggleClockEventChanged();

private:
    void announce(void (HardwareMonitor::*signal)());
    // Shows the HUD for the kind and restarts the 2-second hide.
    void showHUD(HUDType type);

    bool showHUD_ = false;
    HUDType hudType_ = HUDType::volume;
    double currentVolume_ = 0.5;
    double currentBrightness_ = 0.5;
    double currentKeyboardBrightness_ = 0.5;
    bool isMuted_ = false;
    QUuid toggleExpansionEvent_ = QUuid::createUuid();
    QUuid toggleMirrorEvent_ = QUuid::createUuid();
    QUuid togglePlayerEvent_ = QUuid::createUuid();
    QUuid toggleSettingsEvent_ = QUuid::createUuid();
    QUuid toggleClockEvent_ = QUuid::createUuid();
    std::optional<platform::TimerHandle> hudTimer_;
};
