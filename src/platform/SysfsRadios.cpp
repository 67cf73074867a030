#include "platform/SysfsRadios.h"

#include "platform/KernelFiles.h"

namespace platform {

namespace files = kernelfiles;

SysfsRadios::SysfsRadios(const QString& sysfs, Confirmation bluetoothDaemon)
    : sysfs_(sysfs.toLocal8Bit()), bluetoothDaemon_(std::move(bluetoothDaemon))
{
}

// In the kernel's order. A switch whose state cannot be read counts as
// blocked: a radio is on only where the kernel says so.
QList<SysfsRadios::Switch> SysfsRadios::switches() const
{
    const QByteArray dir = sysfs_ + "/class/rfkill/";
    QList<Switch> out;
    for (const QByteArray& name : files::numbered(files::names(dir), "rfkill")) {
        const QByteArray base = dir + name + '/';
        const QByteArray type = files::firstLine(base + "type");
        if (type.isEmpty())
            continue;
        const QByteArray soft = files::firstLine(base + "soft");
        const QByteArray hard = files::firstLine(base + "hard");
        out.append({type, !(soft == "0" && hard == "0")});
    }
    return out;
}

std::optional<bool> SysfsRadios::bluetoothPower()
{
    for (const Switch& s : switches()) {
        if (s.type != "bluetooth")
            continue;
        if (s.blocked || !bluetoothDaemon_)
            return !s.blocked;
        return bluetoothDaemon_().value_or(true);
    }
    return std::nullopt;
}

std::optional<bool> SysfsRadios::wifiPower()
{
    bool present = false;
    bool blocked = false;
    for (const Switch& s : switches()) {
        if (s.type == "wlan") {
            present = true;
            blocked = blocked || s.blocked;
        }
    }
    if (!present) {
        const QByteArray dir = sysfs_ + "/class/net/";
        for (const QByteArray& name : files::names(dir)) {
            if (files::exists(dir + name + "/wireless")) {
                present = true;
                break;
            }
        }
    }
    if (!present)
        return std::nullopt;
    return !blocked;
}

} // namespace platform
