/*
 * Polls device status. checkStatus runs at construction and then every 2 seconds. It reads radio
 * power, scans screen names for a Sidecar display, and checks microphone and camera use. Each flag
 * is written through a setter that emits its own signal and then changed(). An audio-device change
 * notification also triggers an immediate microphone check.
 */
#include "status/HardwareStatus.h"

#include "platform/AudioDevices.h"
#include "platform/Platform.h"
#include "platform/Radios.h"
#include "platform/Screens.h"

#include <QPointer>

HardwareStatus::HardwareStatus()
{
    // The microphone's answer may come from the background: take a change at once.
    platform::get<platform::AudioDevices>().setOnChange([self = QPointer<HardwareStatus>(this)] {
        if (self)
            self->checkMicUsage();
    });
    startMonitoring();
}

HardwareStatus::~HardwareStatus()
{
    // Stops the 2-second poll, whose callback captures this.
    if (timer_)
        timer_->cancel();
}

// Without an equality check, every poll emits each flag's signal and changed() even when nothing
// moved.
#define ZORIM_STATUS_SETTER(name, Name)              \
    void HardwareStatus::set##Name(bool value)       \
    {                                                \
        name##_ = value;                             \
        Q_EMIT name##Changed();                      \
        Q_EMIT changed();                            \
    }

ZORIM_STATUS_SETTER(isBluetoothOn, IsBluetoothOn)
ZORIM_STATUS_SETTER(isWiFiOn, IsWiFiOn)
ZORIM_STATUS_SETTER(isSidecarConnected, IsSidecarConnected)
ZORIM_STATUS_SETTER(isMicInUse, IsMicInUse)
ZORIM_STATUS_SETTER(isCameraInUse, IsCameraInUse)

#undef ZORIM_STATUS_SETTER

void HardwareStatus::startMonitoring()
{
    checkStatus();
    timer_ = platform::get<platform::Scheduler>().every(2.0, [this] { checkStatus(); });
}

void HardwareStatus::checkStatus()
{
    platform::Radios& radios = platform::get<platform::Radios>();
    // An unknown power state, an empty optional, counts as off.
    setIsBluetoothOn(radios.bluetoothPower().value_or(false));
    setIsWiFiOn(radios.wifiPower().value_or(false));
    bool sidecar = false;
    for (const platform::Screens::Screen& screen : platform::get<platform::Screens>().screens()) {
        // Lower-cased substring match, so any capitalisation of "iPad" or "Sidecar" counts; the
        // first matching screen ends the scan.
        const QString name = screen.name.toLower();
        if (name.contains(QLatin1String("ipad")) || name.contains(QLatin1String("sidecar"))) {
            sidecar = true;
            break;
        }
    }
    setIsSidecarConnected(sidecar);
    checkMicUsage();
    checkCameraUsage();
}

void HardwareStatus::checkMicUsage()
{
    bool inUse = false;
    for (const platform::AudioDevices::Device& device : platform::get<platform::AudioDevices>().devices()) {
        // Devices without an input are never asked whether they run.
        if (device.inputStreams > 0 && device.isInputRunning) {
            inUse = true;
            break;
        }
    }
    setIsMicInUse(inUse);
}

void HardwareStatus::checkCameraUsage()
{
    // Always reports false.
    setIsCameraInUse(false);
}
