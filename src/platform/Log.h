#pragma once

#include <QString>

#include <functional>

namespace platform {

// Writes one plain line to standard output and flushes it.
void log(const QString& line);

// A number as the system's log lines show it: the shortest text that reads
// back to the same double, with ".0" on whole numbers ("256.0", "0.1",
// "1e-05"), independent of the locale.
QString numberText(double value);
// The same for a 32-bit float, whose shortest text is its own ("0.2", not "0.200000003").
QString floatText(float value);

// A text from outside as one unambiguous token of a log line: in quotation
// marks, with quotes, backslashes and control characters escaped.
QString quotedText(const QString& text);

// Redirects log lines (tests capture them); an empty sink restores standard output.
using LogSink = std::function<void(const QString&)>;
void setLogSink(LogSink sink);

} // namespace platform
