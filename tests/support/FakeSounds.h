#pragma once

#include "platform/Sounds.h"

#include <QStringList>

// Records the sounds played; a test can make every sound unavailable.
class FakeSounds : public platform::Sounds {
public:
    bool play(const QString& name) override
    {
        if (!available)
            return false;
        played << name;
        return true;
    }

    bool available = true;
    QStringList played;
};
