#pragma once

#include <QDateTime>
#include <QTimeZone>

#include <algorithm>
#include <optional>

namespace platform {

// Calendar data reads a wall-clock time that a clock change shows twice as
// its first occurrence, and one that the change skips with the offset in
// force before it (02:30 on a spring-forward night becomes 03:30). Given a
// zone's offset at any instant (seconds since 1970), the offset that reads
// `wall` (the wall-clock time's fields, counted as if they were UTC) so.
template <class OffsetAt>
int offsetOfWallClock(qint64 wall, OffsetAt&& offsetAt)
{
    constexpr qint64 day = 86400;
    // The offset in force at the instant that `offset` makes of the time.
    auto inForce = [&](int offset) { return offsetAt(wall - offset); };
    const int before = offsetAt(wall - day);
    const int after = offsetAt(wall + day);
    const int pointedBefore = inForce(before);
    // Most times lie far from any change (a change and its reversal within
    // a day are the one case this misses, and no zone has one).
    if (before == after && pointedBefore == before)
        return before;
    // The offsets of the days around, and those in force where they point,
    // also when more than one change lies near.
    const int pointed[] = {pointedBefore, inForce(after)};
    std::optional<int> first;
    auto consider = [&](int offset, int forced) {
        // A larger offset names an earlier instant.
        if (forced == offset && (!first || offset > *first))
            first = offset;
    };
    consider(before, pointed[0]);
    consider(after, pointed[1]);
    const int again[] = {inForce(pointed[0]), inForce(pointed[1])};
    consider(pointed[0], again[0]);
    consider(pointed[1], again[1]);
    if (first)
        return *first;
    // A skipped time: the offsets before and after the change point at each
    // other, and the smaller is the one before.
    return std::min(pointed[0], again[0]);
}

// The instant of a date and time in a zone, or without one in the local
// zone, read as above.
QDateTime instantOfWallClock(const QDate& date, const QTime& time, const std::optional<QTimeZone>& zone);

} // namespace platform
