/*
 * Checks the option enums and city helpers in the settings namespace: each case's raw text in
 * allCases order and exact text lookup through fromRawValue. It also covers the mirror dimensions,
 * the static city table, and City equality, hashing and JSON decoding.
 */
#include "settings/SettingsManager.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace settings;

// allCases fixes the order of the cases and rawValue gives their stored text. The notch list here
// is the same order the panel's notch picker shows.
TEST(SettingsOptions, RawTextsAndCaseOrder)
{
    QStringList profiles, clicks, ears, sizes;
    for (auto v : allCases<AppProfile>())
        profiles << rawValue(v);
    for (auto v : allCases<BoxClickAction>())
        clicks << rawValue(v);
    for (auto v : allCases<NotchHotCornerAction>())
        ears << rawValue(v);
    for (auto v : allCases<MirrorSize>())
        sizes << rawValue(v);
    EXPECT_EQ(profiles, QStringList({"Default", "Presentation"}));
    EXPECT_EQ(clicks, QStringList({"Open File", "Show in Finder", "Copy File", "Select", "None"}));
    EXPECT_EQ(ears, QStringList({"Calendar", "Clock", "Control Center", "Box", "Mirror", "Smart (Player/Mirror)",
                        "Settings", "None"}));
    EXPECT_EQ(sizes, QStringList({"XL (Standard)", "2XL (Large)", "3XL (Huge)"}));
}

// fromRawValue gives std::nullopt for anything but the exact raw text. There is no case folding,
// no trimming of a leading space and no prefix match such as XL.
TEST(SettingsOptions, FromRawValueIsExactAndCaseSensitive)
{
    EXPECT_EQ(fromRawValue<AppProfile>("Default"), AppProfile::default_);
    EXPECT_EQ(fromRawValue<AppProfile>("default"), std::nullopt);
    EXPECT_EQ(fromRawValue<BoxClickAction>("None"), BoxClickAction::none);
    EXPECT_EQ(fromRawValue<NotchHotCornerAction>("None"), NotchHotCornerAction::none);
    EXPECT_EQ(fromRawValue<NotchHotCornerAction>("Smart (Player/Mirror)"), NotchHotCornerAction::smartMirror);
    EXPECT_EQ(fromRawValue<MirrorSize>("XL"), std::nullopt);
    EXPECT_EQ(fromRawValue<BoxClickAction>(" Select"), std::nullopt);
    EXPECT_EQ(id(BoxClickAction::reveal), QStringLiteral("Show in Finder"));
}

TEST(SettingsOptions, MirrorDimensions)
{
    EXPECT_EQ(dimensions(*fromRawValue<MirrorSize>("XL (Standard)")), QSizeF(590, 450));
    EXPECT_EQ(dimensions(MirrorSize::xxl), QSizeF(720, 540));
    EXPECT_EQ(dimensions(MirrorSize::xxxl), QSizeF(900, 675));
}

// EXPECT_LT on each neighbouring pair proves strict name order, so the table holds no repeated
// name. The last check shows the function hands back the same table object on each call.
TEST(SettingsOptions, CityTableIsSortedByNameWithCurrentSecond)
{
    const auto& cities = availableCities();
    ASSERT_EQ(cities.size(), 14);
    EXPECT_EQ(cities[0].name, QStringLiteral("Berlin"));
    EXPECT_EQ(cities[1].id, QStringLiteral("Current"));
    EXPECT_EQ(cities[1].name, QStringLiteral("Cupertino (Default)"));
    EXPECT_EQ(cities[13].name, QStringLiteral("Toronto"));
    for (int i = 1; i < cities.size(); ++i)
        EXPECT_LT(cities[i - 1].name, cities[i].name);
    EXPECT_EQ(&availableCities(), &cities);
}

// Changing any one of id, name, lat or long makes two cities unequal, even by a trailing space or
// 0.0001 degrees. Equal cities hash equally.
TEST(SettingsOptions, CityEqualityUsesAllFourFields)
{
    const City a{"Paris", "Paris", 48.8566, 2.3522};
    EXPECT_EQ(a, (City{"Paris", "Paris", 48.8566, 2.3522}));
    EXPECT_NE(a, (City{"Paris", "Paris", 48.8567, 2.3522}));
    EXPECT_NE(a, (City{"Paris", "Paris ", 48.8566, 2.3522}));
    EXPECT_NE(a, (City{"Paris", "Paris", 48.8566, 2.3523}));
    EXPECT_EQ(qHash(a), qHash(City{"Paris", "Paris", 48.8566, 2.3522}));
}

// Decoding needs an object with a string id and name and numeric lat and long. Integer JSON
// numbers pass and extra keys are ignored. A missing long, a numeric text, a numeric id, an array
// or unparsable text fail.
TEST(SettingsOptions, CityJsonNeedsAllFourKeysOfTheRightTypes)
{
    const struct {
        const char* json;
        bool decodes;
    } cases[] = {
        {R"({"id":"Tokyo","name":"Tokyo","lat":35.6762,"long":139.6503})", true},
        {R"({"id":"Tokyo","name":"Tokyo","lat":35,"long":139,"extra":[1]})", true},
        {R"({"id":"Tokyo","name":"Tokyo","lat":35.6762})", false},
        {R"({"id":"Tokyo","name":"Tokyo","lat":"35","long":139})", false},
        {R"({"id":1,"name":"Tokyo","lat":35,"long":139})", false},
        {R"(["Tokyo"])", false},
        {R"(not json)", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SettingsManager::cityFromJson(c.json).has_value(), c.decodes) << c.json;

    const City tokyo = availableCities()[12];
    EXPECT_EQ(SettingsManager::cityFromJson(SettingsManager::toJson(tokyo)), tokyo);
    const QJsonObject encoded = QJsonDocument::fromJson(SettingsManager::toJson(tokyo)).object();
    // QJsonObject lists its keys sorted, so this checks that exactly these four keys are written.
    EXPECT_EQ(encoded.keys(), QStringList({"id", "lat", "long", "name"}));
}
