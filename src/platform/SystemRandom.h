#pragma once

#include "platform/Random.h"

#include <QRandomGenerator>

#include <mutex>

namespace platform {

// A generator of its own, seeded once from the operating system's entropy;
// callable from any thread.
class SystemRandom : public Random {
public:
    SystemRandom();
    quint32 bounded(quint32 bound) override;

private:
    std::mutex mutex_;
    QRandomGenerator generator_;
};

} // namespace platform
