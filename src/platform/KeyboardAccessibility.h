#pragma once

#include "platform/Accessibility.h"
#include "platform/XTestAccessibility.h"

namespace platform {

class EvdevFnKey;

// Trusted when both halves of push-to-talk work: the Fn key can be read from
// a keyboard and the paste keystroke can be posted.
class KeyboardAccessibility : public Accessibility {
public:
    explicit KeyboardAccessibility(const EvdevFnKey& fnKey) : fnKey_(fnKey) {}
    bool isProcessTrusted() const override;

private:
    const EvdevFnKey& fnKey_;
    XTestAccessibility keystrokes_;
};

} // namespace platform
