/*
 * Checks the sunrise and sunset calculation. At the default city it gives exact Pacific times on
 * midsummer. It gives no times where the sun stays up or down, at either pole, or for a NaN
 * latitude. At the equator it gives whole minutes about twelve hours apart. It also checks that
 * angles are normalized into one turn.
 */
#include "clock/Solar.h"
#include "settings/SettingsManager.h"

#include <gtest/gtest.h>

namespace {
const QTimeZone pacific("America/Los_Angeles");

QDateTime noon(int y, int m, int d, const QTimeZone& zone = QTimeZone::utc())
{
    // Noon in the given zone, UTC unless a zone is passed.
    return QDateTime(QDate(y, m, d), QTime(12, 0), zone);
}
} // namespace

TEST(Solar, MidsummerAtTheDefaultCityInPacificTime)
{
    const auto city = SettingsManager::defaultCity();
    ASSERT_DOUBLE_EQ(city.lat, 37.323);
    // The date and the result zone are both Pacific, and each result is converted to Pacific
    // before its time and date are read.
    const auto times = Solar::calculate(city.lat, city.long_, noon(2026, 6, 21, pacific), pacific);
    ASSERT_TRUE(times.sunrise && times.sunset);
    const QDateTime rise = times.sunrise->toTimeZone(pacific);
    const QDateTime set = times.sunset->toTimeZone(pacific);
    EXPECT_EQ(rise.time(), QTime(5, 47));
    EXPECT_EQ(set.time(), QTime(20, 32));
    EXPECT_EQ(rise.date(), QDate(2026, 6, 21));
    // The sunset's universal time is past midnight UTC, on the local date: a day early.
    EXPECT_EQ(set.date(), QDate(2026, 6, 20));
}

TEST(Solar, NoSunTimesWhereTheSunDoesNotRiseOrSet)
{
    const struct {
        double lat, long_;
        QDateTime date;
    } cases[] = {
        {80, 0, noon(2025, 12, 15)},
        {65.9, 0, QDateTime(QDate(2025, 1, 1).addDays(164), QTime(12, 0), Qt::UTC)},
        {90, 0, noon(2025, 6, 21)},
        {-90, 0, noon(2025, 6, 21)},
        {qQNaN(), 0, noon(2025, 6, 21)},
    };
    for (const auto& c : cases) {
        const auto times = Solar::calculate(c.lat, c.long_, c.date, QTimeZone::utc());
        EXPECT_FALSE(times.sunrise) << c.lat;
        EXPECT_FALSE(times.sunset) << c.lat;
    }
}

TEST(Solar, EquatorGivesWholeMinutesAboutTwelveHoursApart)
{
    for (int month = 1; month <= 12; ++month) {
        const auto times = Solar::calculate(0, 0, noon(2025, month, 10), QTimeZone::utc());
        ASSERT_TRUE(times.sunrise && times.sunset);
        // Zero seconds on both results means each is rounded to a whole minute.
        EXPECT_EQ(times.sunrise->time().second(), 0);
        EXPECT_EQ(times.sunset->time().second(), 0);
        // secsTo gives seconds, and dividing by 3600 gives hours; on the 10th of every month the
        // day must last between 11.85 and 12.35 hours.
        const double hours = times.sunrise->secsTo(*times.sunset) / 3600.0;
        EXPECT_NEAR(hours, 12.1, 0.25) << month;
    }
}

TEST(Solar, NormalizeBringsAnglesIntoOneTurn)
{
    // -30 wraps to 330 and 725 to 5 (two turns removed), and 360 becomes 0, so results lie in [0,
    // 360).
    const std::pair<double, double> cases[] = {{-30, 330}, {360, 0}, {725, 5}, {0, 0}};
    for (const auto& [in, out] : cases)
        EXPECT_DOUBLE_EQ(Solar::normalize(in), out) << in;
}
