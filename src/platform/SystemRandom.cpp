#include "platform/SystemRandom.h"

namespace platform {

SystemRandom::SystemRandom() : generator_(QRandomGenerator::system()->generate()) {}

quint32 SystemRandom::bounded(quint32 bound)
{
    if (bound == 0)
        return 0;
    std::lock_guard lock(mutex_);
    return generator_.bounded(bound);
}

} // namespace platform
