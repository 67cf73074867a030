/*
 * Checks the plain clock records. ClockMode parses only its exact raw names and lists its three
 * cases in clock, timer, stopwatch order. TimerModel and StopwatchModel compare by an identity
 * that each newly built record gets, together with their fields.
 */
#include "clock/ClockMode.h"
#include "clock/StopwatchModel.h"
#include "clock/TimerModel.h"

#include <gtest/gtest.h>

// Only exact matches parse: a lowercase name, a trailing space or empty text gives nullopt.
TEST(ClockRecords, ModeFromRawTextIsExactAndCaseSensitive)
{
    const struct {
        const char* text;
        std::optional<ClockMode> mode;
    } cases[] = {
        {"Clock", ClockMode::clock},
        {"Timer", ClockMode::timer},
        {"Stopwatch", ClockMode::stopwatch},
        {"timer", std::nullopt},
        {"Timer ", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(clockmode::fromRawValue(QString::fromUtf8(c.text)), c.mode) << c.text;
    EXPECT_EQ(clockmode::allCases(), QList<ClockMode>({ClockMode::clock, ClockMode::timer, ClockMode::stopwatch}));
}

// Two timers built from the same values differ, so each construction gets its own identity. A copy
// keeps that identity and stays equal until one of its fields changes.
TEST(ClockRecords, IdentityDecidesEqualityAndCopiesKeepIt)
{
    const TimerModel a(300, 300);
    const TimerModel b(300, 300);
    EXPECT_NE(a, b);
    TimerModel copy = a;
    EXPECT_EQ(copy, a);
    copy.remaining = 299;
    EXPECT_NE(copy, a);
    EXPECT_EQ(a.label, "Timer");

    StopwatchModel first;
    EXPECT_EQ(first.time, 0);
    EXPECT_FALSE(first.isRunning);
    EXPECT_TRUE(first.laps.isEmpty());
    EXPECT_EQ(first.label, "Stopwatch");
    StopwatchModel second = first;
    // Laps compare in order, so the same two values reversed make the records differ.
    first.laps = {12.5, 3.2};
    second.laps = {3.2, 12.5};
    EXPECT_NE(first, second);
}
