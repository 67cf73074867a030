#pragma once

#include "platform/Accessibility.h"

namespace platform {

// Trusted when the X display offers the XTest extension, through which
// synthetic keystrokes reach other applications; not trusted without a display.
class XTestAccessibility : public Accessibility {
public:
    bool isProcessTrusted() const override;
};

} // namespace platform
