/*
 * Writes log lines to a replaceable sink or to standard output under one mutex, and formats text
 * and numbers as stable, locale-independent tokens for those lines.
 */
#include "platform/Log.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <mutex>

namespace platform {

namespace {
std::mutex& logMutex()
{
    static std::mutex mutex;
    return mutex;
}

LogSink& currentSink()
{
    static LogSink sink;
    return sink;
}
} // namespace

void log(const QString& line)
{
    // The lock is held while the sink runs, so lines from different threads never interleave; the
    // mutex is not recursive, so a sink must not call log or setLogSink itself.
    std::lock_guard lock(logMutex());
    if (auto& sink = currentSink()) {
        sink(line);
        return;
    }
    // Without a sink, the line goes out as UTF-8 with a newline and is flushed at once.
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    std::fflush(stdout);
}

void setLogSink(LogSink sink)
{
    std::lock_guard lock(logMutex());
    currentSink() = std::move(sink);
}

QString quotedText(const QString& text)
{
    QString out;
    out.reserve(text.size() + 2);
    out += QLatin1Char('"');
    for (const QChar c : text) {
        if (c == QLatin1Char('"') || c == QLatin1Char('\\'))
            out += QLatin1Char('\\') + c;
        else if (c == QLatin1Char('\n'))
            out += QStringLiteral("\\n");
        else if (c == QLatin1Char('\r'))
            out += QStringLiteral("\\r");
        else if (c.category() == QChar::Other_Control)
            out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        else
            out += c;
    }
    out += QLatin1Char('"');
    return out;
}

namespace {
template <class T>
QString shortestText(T value, T scientificFrom)
{
    if (std::isnan(value))
        return QStringLiteral("nan");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");
    char buffer[64];
    const T magnitude = std::fabs(value);
    // Zero and magnitudes from 1e-4 up to just below the threshold print in fixed form: 256 gives
    // "256", then ".0" is added, while 1e-5 prints as "1e-05".
    const bool scientific = magnitude != 0 && (magnitude >= scientificFrom || magnitude < T(1e-4));
    // With no precision given, to_chars writes the shortest text that reads back to the same
    // value.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value,
        scientific ? std::chars_format::scientific : std::chars_format::fixed);
    QString text = QString::fromLatin1(buffer, static_cast<int>(result.ptr - buffer));
    if (!scientific && !text.contains(QLatin1Char('.')))
        text += QStringLiteral(".0");
    return text;
}
} // namespace

QString numberText(double value)
{
    return shortestText(value, 1e16);
}

QString floatText(float value)
{
    // Magnitudes at or above 16777216 for float, and 1e16 for double, switch to scientific form.
    return shortestText(value, 16777216.0f);
}

} // namespace platform
