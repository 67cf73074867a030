#include "platform/EventStore.h"

namespace platform {

std::optional<QDateTime> DateComponents::date() const
{
    if (!calendar || !year || !month || !day)
        return std::nullopt;
    const QDate day_(*year, *month, *day, *calendar);
    const QTime time(hour.value_or(0), minute.value_or(0), second.value_or(0));
    if (!day_.isValid() || !time.isValid())
        return std::nullopt;
    const QDateTime instant = timeZone ? QDateTime(day_, time, *timeZone) : QDateTime(day_, time, Qt::LocalTime);
    if (!instant.isValid())
        return std::nullopt;
    return instant.toUTC();
}

} // namespace platform
