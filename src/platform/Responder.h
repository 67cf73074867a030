#pragma once

#include <QString>

namespace platform {

// Sends a standard action ("selectAll:", "cut:", "copy:", "paste:",
// "startDictation:") to whatever has the keyboard focus, as a menu command
// without a target would.
class Responder {
public:
    virtual ~Responder() = default;
    // True when something took the action.
    virtual bool sendAction(const QString& action) = 0;
};

} // namespace platform
