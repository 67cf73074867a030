#pragma once

#include "platform/ScrollEvent.h"

#include <QString>
#include <Qt>

#include <functional>
#include <vector>

namespace platform {

// Modifier keys in the system's sense. On Linux the Control key plays
// Command's part (Control-C copies), so Control sets `command`.
struct ModifierFlags {
    bool command = false;
    bool control = false;
    bool option = false;
    bool shift = false;
    bool function = false;
    friend bool operator==(const ModifierFlags&, const ModifierFlags&) = default;
};

// Physical key positions, numbered as the system's virtual key codes, so a
// shortcut keeps its place on any keyboard layout.
namespace keycode {
constexpr int a = 0;
constexpr int x = 7;
constexpr int c = 8;
constexpr int v = 9;
constexpr int escape = 53;
constexpr int leftArrow = 123;
constexpr int unknown = -1;
} // namespace keycode

struct KeyEvent {
    int keyCode = keycode::unknown;
    // The text the key produced with the current layout; empty for none.
    QString characters;
    ModifierFlags modifiers;
};

// Event monitors: local ones see the events sent to this application and may
// swallow them; the global one sees modifier changes sent to the others.
// Monitors are installed once and never removed.
class InputMonitors {
public:
    // Return true to pass the event on, false to swallow it.
    using KeyMonitor = std::function<bool(const KeyEvent&)>;
    using ScrollMonitor = std::function<bool(const ScrollEvent&)>;
    using FlagsMonitor = std::function<void(const ModifierFlags&)>;

    virtual ~InputMonitors() = default;
    virtual void addLocalKeyDownMonitor(KeyMonitor monitor) = 0;
    virtual void addLocalScrollWheelMonitor(ScrollMonitor monitor) = 0;
    virtual void addGlobalFlagsChangedMonitor(FlagsMonitor monitor) = 0;
};

// The monitors of this process. The desktop's event sources (the window's
// event filter, the keyboard reader for Fn) deliver into it.
class EventMonitorHub : public InputMonitors {
public:
    void addLocalKeyDownMonitor(KeyMonitor monitor) override;
    void addLocalScrollWheelMonitor(ScrollMonitor monitor) override;
    void addGlobalFlagsChangedMonitor(FlagsMonitor monitor) override;

    // Runs the local monitors in the order they were installed until one
    // swallows the event; true when the event goes on to its receiver.
    bool deliverKeyDown(const KeyEvent& event);
    bool deliverScrollWheel(const ScrollEvent& event);
    void deliverFlagsChanged(const ModifierFlags& flags);

private:
    std::vector<KeyMonitor> keyMonitors_;
    std::vector<ScrollMonitor> scrollMonitors_;
    std::vector<FlagsMonitor> flagsMonitors_;
};

// Qt's modifiers in the system's sense: Control is Command, Alt is Option.
ModifierFlags modifierFlags(Qt::KeyboardModifiers modifiers);
// The key position of a Linux input key code (evdev; an X11 key code is it plus 8).
int keyCodeFromEvdev(int code);

} // namespace platform
