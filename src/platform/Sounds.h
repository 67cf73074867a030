#pragma once

#include <QString>

namespace platform {

// The system's named alert sounds ("Glass", "Tink").
class Sounds {
public:
    virtual ~Sounds() = default;

    // Loads the named sound afresh and plays it once without waiting for it.
    // False when no such sound could be loaded; then nothing sounds.
    virtual bool play(const QString& name) = 0;
};

} // namespace platform
