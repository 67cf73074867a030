#pragma once

#include "platform/Scheduler.h"

#include <QObject>

#include <optional>

// The device status poller: Bluetooth, Wi-Fi, a Sidecar display and a
// microphone in use, checked at once and every 2 seconds on the main thread.
// Every probe answers at once (a few bytes of sysfs or procfs, or an answer
// already at hand), and every flag is assigned on every poll.
class HardwareStatus : public QObject {
    Q_OBJECT
public:
    HardwareStatus();
    ~HardwareStatus() override;

    bool isBluetoothOn() const { return isBluetoothOn_; }
    void setIsBluetoothOn(bool value);
    bool isWiFiOn() const { return isWiFiOn_; }
    void setIsWiFiOn(bool value);
    bool isSidecarConnected() const { return isSidecarConnected_; }
    void setIsSidecarConnected(bool value);
    bool isMicInUse() const { return isMicInUse_; }
    void setIsMicInUse(bool value);
    bool isCameraInUse() const { return isCameraInUse_; }
    void setIsCameraInUse(bool value);

    void startMonitoring();
    void checkStatus();

Q_SIGNALS:
    void changed();
    void isBluetoothOnChanged();
    void isWiFiOnChanged();
    void isSidecarConnectedChanged();
    void isMicInUseChanged();
    void isCameraInUseChanged();

private:
    void checkMicUsage();
    void checkCameraUsage();

    bool isBluetoothOn_ = false;
    bool isWiFiOn_ = false;
    bool isSidecarConnected_ = false;
    bool isMicInUse_ = false;
    bool isCameraInUse_ = false;
    std::optional<platform::TimerHandle> timer_;
};
