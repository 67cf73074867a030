#include "platform/WallClock.h"

namespace platform {

QDateTime instantOfWallClock(const QDate& date, const QTime& time, const std::optional<QTimeZone>& zone)
{
    if (!date.isValid() || !time.isValid())
        return {};
    const qint64 wall = QDateTime(date, time, Qt::UTC).toSecsSinceEpoch();
    // Qt alone takes the later of two occurrences, and the local zone's
    // choice even follows the conversion made before it.
    const int offset = offsetOfWallClock(wall, [&](qint64 at) {
        const QDateTime utc = QDateTime::fromSecsSinceEpoch(at, Qt::UTC);
        return zone ? zone->offsetFromUtc(utc) : utc.toLocalTime().offsetFromUtc();
    });
    return QDateTime::fromSecsSinceEpoch(wall - offset, Qt::UTC);
}

} // namespace platform
