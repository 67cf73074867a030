#include "platform/InputMonitors.h"

namespace platform {

void EventMonitorHub::addLocalKeyDownMonitor(KeyMonitor monitor)
{
    keyMonitors_.push_back(std::move(monitor));
}

void EventMonitorHub::addLocalScrollWheelMonitor(ScrollMonitor monitor)
{
    scrollMonitors_.push_back(std::move(monitor));
}

void EventMonitorHub::addGlobalFlagsChangedMonitor(FlagsMonitor monitor)
{
    flagsMonitors_.push_back(std::move(monitor));
}

namespace {
template <class Monitors, class Event>
bool runUntilSwallowed(const Monitors& monitors, const Event& event)
{
    // Index loop: a monitor may install another while it runs.
    for (size_t i = 0; i < monitors.size(); ++i) {
        if (!monitors[i](event))
            return false;
    }
    return true;
}
} // namespace

bool EventMonitorHub::deliverKeyDown(const KeyEvent& event)
{
    return runUntilSwallowed(keyMonitors_, event);
}

bool EventMonitorHub::deliverScrollWheel(const ScrollEvent& event)
{
    return runUntilSwallowed(scrollMonitors_, event);
}

void EventMonitorHub::deliverFlagsChanged(const ModifierFlags& flags)
{
    for (size_t i = 0; i < flagsMonitors_.size(); ++i)
        flagsMonitors_[i](flags);
}

ModifierFlags modifierFlags(Qt::KeyboardModifiers modifiers)
{
    ModifierFlags flags;
    flags.command = modifiers.testFlag(Qt::ControlModifier);
    flags.option = modifiers.testFlag(Qt::AltModifier);
    flags.shift = modifiers.testFlag(Qt::ShiftModifier);
    return flags;
}

int keyCodeFromEvdev(int code)
{
    switch (code) {
    case 30: // KEY_A
        return keycode::a;
    case 45: // KEY_X
        return keycode::x;
    case 46: // KEY_C
        return keycode::c;
    case 47: // KEY_V
        return keycode::v;
    case 1: // KEY_ESC
        return keycode::escape;
    case 105: // KEY_LEFT
        return keycode::leftArrow;
    default:
        return keycode::unknown;
    }
}

} // namespace platform
