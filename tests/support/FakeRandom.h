#pragma once

#include "platform/Random.h"

#include <QList>

#include <algorithm>

// Draws what the test lists, in order; once the list is used up, every draw
// is the largest the bound allows, so a one-in-n event happens only where a
// test asks for it. Records the bound of every draw.
class FakeRandom : public platform::Random {
public:
    quint32 bounded(quint32 bound) override
    {
        bounds << bound;
        if (bound == 0)
            return 0;
        if (draws.isEmpty())
            return bound - 1;
        return std::min(draws.takeFirst(), bound - 1);
    }

    QList<quint32> draws;
    QList<quint32> bounds;
};
