#pragma once

#include "platform/InputMonitors.h"

// The monitor hub driven by tests in place of the desktop's event sources.
class FakeInputMonitors : public platform::EventMonitorHub {
public:
    // A key press; true when it went on past the monitors.
    bool key(int keyCode, const QString& characters = {}, platform::ModifierFlags modifiers = {})
    {
        return deliverKeyDown({keyCode, characters, modifiers});
    }
    bool command(int keyCode, const QString& characters = {})
    {
        platform::ModifierFlags flags;
        flags.command = true;
        return key(keyCode, characters, flags);
    }
    bool scroll(double deltaX, double deltaY, platform::ScrollEvent::Phase phase = platform::ScrollEvent::Phase::none)
    {
        return deliverScrollWheel({deltaX, deltaY, phase, platform::ScrollEvent::Phase::none});
    }
    void flags(platform::ModifierFlags flags) { deliverFlagsChanged(flags); }
};
