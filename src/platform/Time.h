#pragma once

#include <QDateTime>

#include <cmath>

namespace platform {

// Dates stored as seconds since 1 January 2001 00:00:00 UTC (fraction allowed).
inline const QDateTime& referenceDate()
{
    static const QDateTime date(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
    return date;
}

inline double secondsSinceReferenceDate(const QDateTime& date)
{
    return static_cast<double>(referenceDate().msecsTo(date)) / 1000.0;
}

inline QDateTime dateFromReferenceSeconds(double seconds)
{
    return referenceDate().addMSecs(static_cast<qint64>(std::llround(seconds * 1000.0)));
}

} // namespace platform
