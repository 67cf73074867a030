/*
 * Trusted only when the Fn key is available and keystrokes report trusted.
 */
#include "platform/KeyboardAccessibility.h"

#include "platform/EvdevFnKey.h"

namespace platform {

bool KeyboardAccessibility::isProcessTrusted() const
{
    return fnKey_.isAvailable() && keystrokes_.isProcessTrusted();
}

} // namespace platform
