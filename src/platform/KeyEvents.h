#pragma once

namespace platform {

// Synthetic keystrokes posted to whichever window has the keyboard focus.
class KeyEvents {
public:
    enum class Key { control, v };

    virtual ~KeyEvents() = default;
    // False when the event cannot be made (no display, no way to post
    // keystrokes, no key for it); nothing is posted then.
    virtual bool post(Key key, bool down) = 0;
};

} // namespace platform
