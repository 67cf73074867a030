#pragma once

namespace platform {

// Whether the process may watch the keyboard and post synthetic keystrokes
// into other applications.
class Accessibility {
public:
    virtual ~Accessibility() = default;
    virtual bool isProcessTrusted() const = 0;
};

} // namespace platform
