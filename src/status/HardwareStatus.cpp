#include "status/HardwareStatus.h"

#include "platform/Platform.h"

#include <QGuiApplication>
#include <QScreen>

HardwareStatus::HardwareStatus()
{
    startMonitoring();
}

HardwareStatus::~HardwareStatus()
{
    if (timer_)
        timer_->cancel();
}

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
    setIsBluetoothOn(false);
    setIsWiFiOn(false);
    bool sidecar = false;
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QString name = screen->name().toLower() + QLatin1Char(' ') + screen->model().toLower();
        sidecar = sidecar || name.contains(QLatin1String("ipad")) || name.contains(QLatin1String("sidecar"));
    }
    setIsSidecarConnected(sidecar);
    checkMicUsage();
    checkCameraUsage();
}

void HardwareStatus::checkMicUsage()
{
    setIsMicInUse(false);
}

void HardwareStatus::checkCameraUsage()
{
    setIsCameraInUse(false);
}
