#pragma once

#include <QList>

#include <functional>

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

    // Called on the main thread when an answer read in the background
    // differs from the last one; layers that answer at once never call it.
    virtual void setOnChange(std::function<void()> onChange) { (void)onChange; }
};

} // namespace platform
