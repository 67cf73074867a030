#pragma once

#include <optional>

namespace platform {

// The machine's radios, read only. Each answer is at hand at once: the status
// poller asks on the main thread every two seconds.
class Radios {
public:
    virtual ~Radios() = default;

    // The first Bluetooth adapter's power; none when there is no adapter.
    virtual std::optional<bool> bluetoothPower() = 0;
    // The Wi-Fi radio's power; none when there is no wireless interface.
    virtual std::optional<bool> wifiPower() = 0;
};

} // namespace platform
