/*
 * Checks analytics events and their property values against their JSON form: the raw names of the
 * event kinds, how AnyCodable turns a QVariant into a JSON value and back, the eight-member object
 * an event writes, the checks that reject a bad object, and the user id built from a hash.
 * Encoding keeps text, integers that fit 64 signed bits, finite doubles and Booleans, and writes
 * null for anything else. Decoding tries text, then integer, then double, then Boolean, so a whole
 * JSON number comes back as qint64.
 */
#include "analytics/AnalyticsEvent.h"
#include "analytics/AnalyticsManager.h"
#include "platform/Time.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

using EventType = AnalyticsEvent::EventType;

namespace {

// The 250 ms give the written timestamp a fraction, checked below as the .25 of 738936000.25.
const QDateTime when = QDateTime(QDate(2024, 6, 1), QTime(12, 0, 0, 250), Qt::UTC);

AnalyticsEvent sampleEvent(AnalyticsEvent::Properties properties = {})
{
    // Every member is fixed so a written object can be compared exactly; only the properties vary
    // between callers.
    return AnalyticsEvent(QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF"), EventType::featureUsed, when,
        std::move(properties), QStringLiteral("user_00000000000000ff"), QStringLiteral("S"),
        QStringLiteral("1.1.0"), QStringLiteral("Debian GNU/Linux 12 (bookworm)"));
}

} // namespace

TEST(AnalyticsEventType, RawValuesInDeclarationOrderAndExactLookup)
{
    // Order matters: the i-th raw name must belong to the i-th case of allCases(), and lookup must
    // map it back to that case.
    const QStringList raw = {"app_launch", "app_close", "app_background", "app_foreground", "feature_viewed",
        "feature_used", "settings_opened", "button_clicked", "tab_changed", "error_occurred", "crash_reported"};
    const auto cases = AnalyticsEvent::allCases();
    ASSERT_EQ(cases.size(), raw.size());
    for (int i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(AnalyticsEvent::rawValue(cases[i]), raw[i]);
        EXPECT_EQ(AnalyticsEvent::fromRawValue(raw[i]), cases[i]);
    }
    // Lookup is exact: a different case, a trailing space, an empty string or part of a name each
    // give no kind.
    for (const char* text : {"App_Launch", "app_launch ", "", "launch"})
        EXPECT_FALSE(AnalyticsEvent::fromRawValue(QString::fromLatin1(text))) << text;
}

TEST(AnyCodable, EncodesTextIntegersDoublesAndBooleansAndNullForTheRest)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Each row pairs a variant with the JSON value it must become; an unsigned value above the
    // largest qint64, NaN, the infinities, dates, containers, bytes, the null marker and an
    // invalid variant all become null.
    const struct {
        const char* name;
        QVariant value;
        QJsonValue expected;
    } cases[] = {
        {"digits stay text", QString("0042"), QJsonValue("0042")},
        {"empty text", QString(), QJsonValue("")},
        {"int", 7, QJsonValue(qint64(7))},
        {"largest 64-bit", std::numeric_limits<qint64>::max(), QJsonValue(std::numeric_limits<qint64>::max())},
        {"smallest 64-bit", std::numeric_limits<qint64>::min(), QJsonValue(std::numeric_limits<qint64>::min())},
        {"unsigned that fits", 5u, QJsonValue(qint64(5))},
        {"unsigned beyond 64 signed bits", std::numeric_limits<quint64>::max(), QJsonValue(QJsonValue::Null)},
        {"double", 2.5, QJsonValue(2.5)},
        {"float", 0.5f, QJsonValue(0.5)},
        {"Boolean", true, QJsonValue(true)},
        {"not a number", nan, QJsonValue(QJsonValue::Null)},
        {"infinity", inf, QJsonValue(QJsonValue::Null)},
        {"minus infinity", -inf, QJsonValue(QJsonValue::Null)},
        {"date", when, QJsonValue(QJsonValue::Null)},
        {"list", QVariantList{1, 2}, QJsonValue(QJsonValue::Null)},
        {"map", QVariantMap{{"a", 1}}, QJsonValue(QJsonValue::Null)},
        {"bytes", QByteArray("x"), QJsonValue(QJsonValue::Null)},
        {"null marker", AnyCodable::nullMarker(), QJsonValue(QJsonValue::Null)},
        {"no value", QVariant(), QJsonValue(QJsonValue::Null)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AnyCodable(c.value).toJson(), c.expected) << c.name;
}

TEST(AnyCodable, DecodesInTheOrderTextIntegerDoubleBoolean)
{
    // 9007199254740993 is 2^53 + 1, which no double holds exactly, so it only survives if integers
    // are tried before doubles; 1e300 is too large for qint64 and so stays a double.
    const QJsonArray parsed = QJsonDocument::fromJson(
        R"(["3", 3, 3.5, true, null, [1], {"a": 1}, 9007199254740993, 1e300, -0.25, 0, 1])").array();
    const struct {
        const char* name;
        QVariant expected;
    } cases[] = {
        {"text", QString("3")},
        {"integer", qint64(3)},
        {"double", 3.5},
        {"Boolean", true},
        {"null", AnyCodable::nullMarker()},
        {"array", AnyCodable::nullMarker()},
        {"object", AnyCodable::nullMarker()},
        {"integer beyond double precision", qint64(9007199254740993)},
        {"double beyond 64 bits", 1e300},
        {"negative fraction", -0.25},
        {"zero", qint64(0)},
        {"one", qint64(1)},
    };
    ASSERT_EQ(parsed.size(), int(std::size(cases)));
    for (int i = 0; i < parsed.size(); ++i) {
        const auto decoded = AnyCodable::fromJson(parsed[i]);
        ASSERT_TRUE(decoded) << cases[i].name;
        // The type id is checked apart from the value, so a whole number decoded as a double of
        // equal value still fails.
        EXPECT_EQ(decoded->value.typeId(), cases[i].expected.typeId()) << cases[i].name;
        EXPECT_EQ(decoded->value, cases[i].expected) << cases[i].name;
    }
    // An undefined value yields no result at all, unlike JSON null, which decodes to the null
    // marker.
    EXPECT_FALSE(AnyCodable::fromJson(QJsonValue(QJsonValue::Undefined)));
}

TEST(AnalyticsEventJson, WritesAllEightMembersAndReadsThemBack)
{
    const AnalyticsEvent event = sampleEvent({{"count", AnyCodable(3)}, {"name", AnyCodable(QString("x"))}});
    const QJsonObject json = event.toJson();
    EXPECT_EQ(json.keys().size(), 8);
    EXPECT_EQ(json["type"], QJsonValue("feature_used"));
    // The timestamp is written as seconds, fraction included, counted from
    // platform::referenceDate(), as the zero timestamp at the end of this test shows.
    EXPECT_DOUBLE_EQ(json["timestamp"].toDouble(), 738936000.25);
    EXPECT_EQ(json["properties"], QJsonValue(QJsonObject{{"count", 3}, {"name", "x"}}));

    const auto back = AnalyticsEvent::fromJson(json);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->id(), event.id());
    EXPECT_EQ(back->type(), event.type());
    EXPECT_EQ(back->timestamp(), when);
    // The integer 3 comes back as qint64, since decoding tries integers before doubles.
    EXPECT_EQ(back->properties().value("count").value, QVariant(qint64(3)));
    EXPECT_EQ(back->properties().value("name").value, QVariant(QString("x")));
    EXPECT_EQ(back->userId(), event.userId());
    EXPECT_EQ(back->sessionId(), event.sessionId());
    EXPECT_EQ(back->appVersion(), event.appVersion());
    EXPECT_EQ(back->osVersion(), event.osVersion());

    // Without properties the member is still written, as an empty object.
    EXPECT_EQ(sampleEvent().toJson()["properties"], QJsonValue(QJsonObject()));
    QJsonObject epoch = json;
    epoch["timestamp"] = 0;
    EXPECT_EQ(AnalyticsEvent::fromJson(epoch)->timestamp(), platform::referenceDate());
}

TEST(AnalyticsEventJson, ReadingFailsOnAMissingOrMistypedMemberOrAnUnknownKind)
{
    const QJsonObject good = sampleEvent().toJson();
    // Each of the eight members is in turn dropped, given the wrong JSON type (text for the
    // timestamp, the number 1 for the rest) or set to null; any one of these must make reading
    // fail.
    for (const QString& key : good.keys()) {
        QJsonObject missing = good;
        missing.remove(key);
        EXPECT_FALSE(AnalyticsEvent::fromJson(missing)) << "without " << key.toStdString();
        QJsonObject mistyped = good;
        mistyped[key] = key == "timestamp" ? QJsonValue("0") : QJsonValue(1);
        EXPECT_FALSE(AnalyticsEvent::fromJson(mistyped)) << "mistyped " << key.toStdString();
        QJsonObject null = good;
        null[key] = QJsonValue(QJsonValue::Null);
        EXPECT_FALSE(AnalyticsEvent::fromJson(null)) << "null " << key.toStdString();
    }
    QJsonObject unknown = good;
    // Kinds are matched exactly, so a name in the wrong case is an unknown kind.
    unknown["type"] = "App_Launch";
    EXPECT_FALSE(AnalyticsEvent::fromJson(unknown));
    QJsonObject far = good;
    // A number of seconds this large lies beyond any representable date and is rejected.
    far["timestamp"] = 1e300;
    EXPECT_FALSE(AnalyticsEvent::fromJson(far));
    // Only an object is read; the same object wrapped in an array is not.
    EXPECT_FALSE(AnalyticsEvent::fromJson(QJsonValue(QJsonArray{good})));
}

TEST(AnalyticsUserId, HashMagnitudeAsSixteenLowerCaseHexDigits)
{
    // The magnitude of the hash is printed, so a hash and its negation give the same id; the
    // smallest qint64 has no positive counterpart in 64 signed bits, yet still prints as
    // 8000000000000000.
    const struct {
        qint64 hash;
        const char* expected;
    } cases[] = {
        {0, "user_0000000000000000"},
        {0xabc, "user_0000000000000abc"},
        {-1, "user_0000000000000001"},
        {-0xabc, "user_0000000000000abc"},
        {std::numeric_limits<qint64>::max(), "user_7fffffffffffffff"},
        {-std::numeric_limits<qint64>::max(), "user_7fffffffffffffff"},
        {std::numeric_limits<qint64>::min(), "user_8000000000000000"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(analytics::detail::userIdFromHash(c.hash), QString::fromLatin1(c.expected)) << c.hash;
}
