#pragma once

#include <QList>

namespace platform {

// The machine's sound devices, read only, answered at once.
class AudioDevices {
public:
    struct Device {
        // Capture streams the device offers; 0 for an output-only device.
        int inputStreams = 0;
        // Some process is recording from it right now.
        bool isInputRunning = false;

        friend bool operator==(const Device&, const Device&) = default;
    };

    virtual ~AudioDevices() = default;

    // In the system's order.
    virtual QList<Device> devices() = 0;
};

} // namespace platform
