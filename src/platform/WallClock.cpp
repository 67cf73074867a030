#include "platform/WallClock.h"

namespace platform {

QDateTime instantOfWallClock(const QDate& date, const QTime& time, const std::optional<QTimeZone>& zone)
{
    if (!date.isValid() || !time.isValid())
        return {};
    const qint64 wall = QDateTime(date, time, Qt::UTC).toSecsSinceEpoch();
    // Qt alone takes the later of two occurrences, and the local zone's
    // choice even follows the conversion made before it.
    const int offset = zone ? offsetOfWallClock(wall, [&](qint64 at) {
        return zone->offsetFromUtc(QDateTime::fromSecsSinceEpoch(at, Qt::UTC));
    })
                            : offsetOfWallClock(wall, [](qint64 at) {
                                  return QDateTime::fromSecsSinceEpoch(at, Qt::LocalTime).offsetFromUtc();
                              });
    return QDateTime::fromSecsSinceEpoch(wall - offset, Qt::UTC);
}

} // namespace platform
