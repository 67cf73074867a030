/*
 * Maps each mode to its fixed raw text and back, and hashes a mode by that text so that equal
 * modes hash equally. fromRawValue only finds modes listed in allCases.
 */
#include "clock/ClockMode.h"

#include <QHash>

QString rawValue(ClockMode mode)
{
    switch (mode) {
    case ClockMode::clock:
        return QStringLiteral("Clock");
    case ClockMode::timer:
        return QStringLiteral("Timer");
    case ClockMode::stopwatch:
        return QStringLiteral("Stopwatch");
    }
    // This line is reached only by a value outside the enum, which gets an empty text.
    return {};
}

namespace clockmode {

QList<ClockMode> allCases()
{
    return {ClockMode::clock, ClockMode::timer, ClockMode::stopwatch};
}

std::optional<ClockMode> fromRawValue(const QString& text)
{
    for (ClockMode mode : allCases()) {
        if (rawValue(mode) == text)
            return mode;
    }
    return std::nullopt;
}

} // namespace clockmode

size_t qHash(ClockMode mode, size_t seed)
{
    return ::qHash(rawValue(mode), seed);
}
