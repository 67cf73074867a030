#pragma once

#include <QList>
#include <QString>

#include <optional>

// The clock tab's mode. The raw texts are stored by the settings store, so
// they never change.
enum class ClockMode { clock, timer, stopwatch };

QString rawValue(ClockMode mode);

namespace clockmode {
// Every mode in declaration order.
QList<ClockMode> allCases();
// The mode whose raw text is exactly the text (case-sensitive), else none.
std::optional<ClockMode> fromRawValue(const QString& text);
} // namespace clockmode

size_t qHash(ClockMode mode, size_t seed = 0);
