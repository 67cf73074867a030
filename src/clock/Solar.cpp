/*
 * Computes sunrise and sunset for one calendar date. Both calculate() overloads turn a moment into
 * its date, in a zone or in local time, and pass it to onDay(). onDay() calls prepare() from a 6
 * o'clock base and an 18 o'clock base, drops the day if either cosine leaves [-1, 1], and turns
 * each event into a universal hour. moment() then places each hour on the date in UTC, in whole
 * minutes.
 */
#include "clock/Solar.h"

#include <cmath>
#include <numbers>

namespace {

constexpr double zenith = 90.8333;

double rad(double degrees)
{
    return degrees * std::numbers::pi / 180.0;
}

double deg(double radians)
{
    return radians * 180.0 / std::numbers::pi;
}

struct Event {
    double t = 0;
    double ra = 0;
    double cosH = 0;
};

// Example: day 100 at longitude 30 east gives lngHour 2, so the rise base 6 gives t = 100 + 4/24 ≈
// 100.167.
Event prepare(int dayOfYear, double lngHour, double lat, double baseHour)
{
    Event e;
    e.t = dayOfYear + (baseHour - lngHour) / 24.0;
    const double m = 0.9856 * e.t - 3.289;
    const double l = Solar::normalize(m + 1.916 * std::sin(rad(m)) + 0.020 * std::sin(rad(2 * m)) + 282.634);
    double ra = deg(std::atan(0.91764 * std::tan(rad(l))));
    // atan only returns within (-90, 90), so ra is moved into l's quadrant. Example: l = 200 gives
    // atan ≈ 18.47, then 18.47 + 180 − 0 ≈ 198.47.
    ra += std::floor(l / 90.0) * 90.0 - std::floor(ra / 90.0) * 90.0;
    e.ra = ra / 15.0;
    const double sinDec = 0.39782 * std::sin(rad(l));
    const double cosDec = std::cos(std::asin(sinDec));
    e.cosH = (std::cos(rad(zenith)) - sinDec * std::sin(rad(lat))) / (cosDec * std::cos(rad(lat)));
    return e;
}

// The Foundation calendar is lenient with out-of-range hours and minutes, so
// the parts are added to the day's start rather than validated.
std::optional<QDateTime> moment(const QDate& day, double ut)
{
    // Example: ut 6.75 gives hour 6 and minute 45, so 06:45 UTC; any seconds are dropped.
    const double hour = std::trunc(ut);
    const double minute = std::trunc((ut - hour) * 60.0);
    const QDateTime start(day, QTime(0, 0), Qt::UTC);
    if (!start.isValid())
        return std::nullopt;
    return start.addSecs(static_cast<qint64>(hour) * 3600 + static_cast<qint64>(minute) * 60);
}

} // namespace

double Solar::normalize(double degrees)
{
    // A non-finite angle is returned as it is, since the loops below would never finish on
    // infinity. Examples: −30 becomes 330, and 725 becomes 5.
    if (!std::isfinite(degrees))
        return degrees;
    while (degrees < 0)
        degrees += 360;
    while (degrees >= 360)
        degrees -= 360;
    return degrees;
}

Solar::Times Solar::calculate(double lat, double long_, const QDateTime& date, const QTimeZone& zone)
{
    // An invalid moment gives both results absent.
    if (!date.isValid())
        return {};
    // The date is taken after conversion, so 23:30 UTC in a zone two hours ahead uses the
    // following day.
    return onDay(lat, long_, date.toTimeZone(zone).date());
}

Solar::Times Solar::calculate(double lat, double long_, const QDateTime& date)
{
    if (!date.isValid())
        return {};
    return onDay(lat, long_, date.toLocalTime().date());
}

Solar::Times Solar::onDay(double lat, double long_, const QDate& localDay)
{
    if (!std::isfinite(lat) || !std::isfinite(long_))
        return {};
    // An invalid day still computes with day 1, but moment() then returns nothing for both events.
    const int dayOfYear = localDay.isValid() ? localDay.dayOfYear() : 1;
    const double lngHour = long_ / 15.0;

    const Event rise = prepare(dayOfYear, lngHour, lat, 6);
    const Event set = prepare(dayOfYear, lngHour, lat, 18);
    // A non-finite cosine (a place exactly at a pole) means no event, like one out of range.
    const auto outOfRange = [](double cosH) { return !(cosH >= -1 && cosH <= 1); };
    if (outOfRange(rise.cosH) || outOfRange(set.cosH))
        return {};

    // Wraps the hour into [0, 24] once.
    const auto universalTime = [lngHour](const Event& e, double h) {
        const double t = h + e.ra - 0.06571 * e.t - 6.622;
        double ut = t - lngHour;
        if (ut < 0)
            ut += 24;
        else if (ut > 24)
            ut -= 24;
        return ut;
    };
    // Sunrise takes 360 minus the arccosine angle and sunset the angle itself, each divided by 15
    // to turn degrees into hours.
    const double riseUt = universalTime(rise, (360.0 - deg(std::acos(rise.cosH))) / 15.0);
    const double setUt = universalTime(set, deg(std::acos(set.cosH)) / 15.0);
    return {moment(localDay, riseUt), moment(localDay, setUt)};
}
