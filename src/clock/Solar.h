#pragma once

#include <QDateTime>
#include <QTimeZone>

#include <optional>

// Sunrise and sunset by the almanac algorithm with the official zenith of
// 90°50'. Each moment carries the universal time of day of the event on the
// local calendar date, in whole minutes.
class Solar {
public:
    struct Times {
        std::optional<QDateTime> sunrise;
        std::optional<QDateTime> sunset;
    };

    // Latitude north and longitude east, in degrees. Both results are absent
    // when the sun does not rise or does not set that day. The calendar date
    // is taken in the given zone.
    static Times calculate(double lat, double long_, const QDateTime& date, const QTimeZone& zone);
    // The same in the system's local time, without building a zone each call
    // (the clock asks every second).
    static Times calculate(double lat, double long_, const QDateTime& date);

    // Brings a finite angle into [0, 360).
    static double normalize(double degrees);

private:
    static Times onDay(double lat, double long_, const QDate& localDay);
};
