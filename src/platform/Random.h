#pragma once

#include <QtGlobal>

namespace platform {

// Where the system's chance draws come from, so tests can choose them.
class Random {
public:
    virtual ~Random() = default;
    // A whole number from 0 to bound - 1, each equally likely; 0 when bound is 0.
    virtual quint32 bounded(quint32 bound) = 0;
};

} // namespace platform
