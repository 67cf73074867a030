/*
 * Checks two things. platform::numberText must give a fixed, locale-free text form for doubles,
 * including signed zero, NaN and infinity. Each platform::log line must reach the test sink whole,
 * as testenv::logLines reports it.
 */
#include "TestPlatform.h"

#include "platform/Log.h"

#include <QLocale>

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

TEST(Log, NumberTextMatchesTheSystemsNumberForm)
{
    // Whole numbers keep a ".0" up to 1e15, and 1e16 already turns to exponent form. On the small
    // side, 0.0001 stays plain while 0.00001 becomes "1e-05".
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {256, "256.0"},
        {0, "0.0"},
        {-0.0, "-0.0"},
        {1000, "1000.0"},
        {0.1, "0.1"},
        {1.5, "1.5"},
        {182, "182.0"},
        {-122.0322, "-122.0322"},
        {1e15, "1000000000000000.0"},
        {1e16, "1e+16"},
        {0.0001, "0.0001"},
        {0.00001, "1e-05"},
        {std::numeric_limits<double>::quiet_NaN(), "nan"},
        {std::numeric_limits<double>::infinity(), "inf"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::numberText(c.value), QString::fromLatin1(c.text)) << c.text;
}

TEST(Log, NumberTextIgnoresTheLocale)
{
    // A default-made QLocale takes the current default, so it can be set back at the end.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // German writes a decimal comma, so "0.5" can only come out if numberText ignores both the Qt
    // default and the C library's numeric locale.
    setlocale(LC_NUMERIC, "de_DE.UTF-8");
    EXPECT_EQ(platform::numberText(0.5), QStringLiteral("0.5"));
    // The C library locale is reset to "C" so later tests in the same process format with a dot.
    setlocale(LC_NUMERIC, "C");
    QLocale::setDefault(previous);
}

TEST(Log, LinesReachTheSinkWhole)
{
    platform::log(QStringLiteral("Speaker: line one"));
    platform::log(QStringLiteral("Speaker: ünïcode"));
    // The second line carries non-ASCII letters, which must arrive unchanged.
    EXPECT_EQ(testenv::logLines(), QStringList({"Speaker: line one", "Speaker: ünïcode"}));
}
