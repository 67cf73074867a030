#pragma once

#include "platform/Radios.h"

#include <QByteArray>
#include <QString>

#include <functional>

namespace platform {

// The radios as the kernel reports them: the rfkill switches and the network
// interfaces in sysfs. Bluetooth power is confirmed by the Bluetooth daemon's
// last answer where it gives one.
class SysfsRadios : public Radios {
public:
    // The daemon's last word on the first adapter's power; none while it has
    // not answered (not running, or silent).
    using Confirmation = std::function<std::optional<bool>()>;

    explicit SysfsRadios(const QString& sysfs = QStringLiteral("/sys"), Confirmation bluetoothDaemon = {});

    std::optional<bool> bluetoothPower() override;
    std::optional<bool> wifiPower() override;

private:
    struct Switch {
        QByteArray type;
        bool blocked = true;
    };
    QList<Switch> switches() const;

    QByteArray sysfs_;
    Confirmation bluetoothDaemon_;
};

} // namespace platform
