/*
 * Gives each settings option enum its raw text, lists every case of each enum, gives the mirror
 * pane sizes, and converts City to and from JSON, hashes it, and holds the fixed city list.
 * rawValue and allCases work as a pair: the header's fromRawValue walks allCases and compares
 * rawValue text. A new enumerator therefore needs a case in its switch and an entry in its
 * allCases list, or stored text for it never reads back.
 */
#include "settings/SettingsOptions.h"

#include <QHashFunctions>

#include <algorithm>

namespace settings {

QString rawValue(AppProfile value)
{
    switch (value) {
    // default_ ends in an underscore because default is a C++ keyword; its raw text is still
    // "Default".
    case AppProfile::default_: return QStringLiteral("Default");
    case AppProfile::presentation: return QStringLiteral("Presentation");
    }
    // Reached only for an integer cast into the enum outside its enumerators; the empty text
    // equals no case's raw text, so fromRawValue gives none for it.
    return {};
}

QString rawValue(BoxClickAction value)
{
    switch (value) {
    case BoxClickAction::open: return QStringLiteral("Open File");
    case BoxClickAction::reveal: return QStringLiteral("Show in Finder");
    case BoxClickAction::copy: return QStringLiteral("Copy File");
    case BoxClickAction::select: return QStringLiteral("Select");
    case BoxClickAction::none: return QStringLiteral("None");
    }
    return {};
}

QString rawValue(NotchHotCornerAction value)
{
    switch (value) {
    case NotchHotCornerAction::calendar: return QStringLiteral("Calendar");
    case NotchHotCornerAction::clock: return QStringLiteral("Clock");
    case NotchHotCornerAction::control: return QStringLiteral("Control Center");
    case NotchHotCornerAction::box: return QStringLiteral("Box");
    case NotchHotCornerAction::mirror: return QStringLiteral("Mirror");
    case NotchHotCornerAction::smartMirror: return QStringLiteral("Smart (Player/Mirror)");
    case NotchHotCornerAction::settings: return QStringLiteral("Settings");
    case NotchHotCornerAction::none: return QStringLiteral("None");
    }
    return {};
}

QString rawValue(MirrorSize value)
{
    switch (value) {
    case MirrorSize::xl: return QStringLiteral("XL (Standard)");
    case MirrorSize::xxl: return QStringLiteral("2XL (Large)");
    case MirrorSize::xxxl: return QStringLiteral("3XL (Huge)");
    }
    return {};
}

// fromRawValue scans these lists front to back, so a case left out of a list can be written but
// never read back.
template <>
QList<AppProfile> allCases<AppProfile>()
{
    return {AppProfile::default_, AppProfile::presentation};
}

template <>
QList<BoxClickAction> allCases<BoxClickAction>()
{
    return {BoxClickAction::open, BoxClickAction::reveal, BoxClickAction::copy, BoxClickAction::select,
        BoxClickAction::none};
}

template <>
QList<NotchHotCornerAction> allCases<NotchHotCornerAction>()
{
    return {NotchHotCornerAction::calendar, NotchHotCornerAction::clock, NotchHotCornerAction::control,
        NotchHotCornerAction::box, NotchHotCornerAction::mirror, NotchHotCornerAction::smartMirror,
        NotchHotCornerAction::settings, NotchHotCornerAction::none};
}

template <>
QList<MirrorSize> allCases<MirrorSize>()
{
    return {MirrorSize::xl, MirrorSize::xxl, MirrorSize::xxxl};
}

// For xxl and xxxl, width over height is 4:3 (720/540 and 900/675 are both 1.333). xl is wider at
// 590/450, about 1.31.
QSizeF dimensions(MirrorSize size)
{
    switch (size) {
    case MirrorSize::xl: return {590, 450};
    case MirrorSize::xxl: return {720, 540};
    case MirrorSize::xxxl: return {900, 675};
    }
    // An out-of-range value is drawn at the xl size.
    return {590, 450};
}

// Uses the same four keys that fromJson reads, so a written city reads back equal. long_ has its
// underscore because long is a keyword.
QJsonObject City::toJson() const
{
    return {{QStringLiteral("id"), id}, {QStringLiteral("name"), name}, {QStringLiteral("lat"), lat},
        {QStringLiteral("long"), long_}};
}

std::optional<City> City::fromJson(const QJsonObject& object)
{
    const QJsonValue id = object.value(QStringLiteral("id"));
    const QJsonValue name = object.value(QStringLiteral("name"));
    const QJsonValue lat = object.value(QStringLiteral("lat"));
    const QJsonValue lon = object.value(QStringLiteral("long"));
    // A missing key gives an undefined value, which fails its type check. The whole object is then
    // rejected, and no field falls back to a default.
    if (!id.isString() || !name.isString() || !lat.isDouble() || !lon.isDouble())
        return std::nullopt;
    return City{id.toString(), name.toString(), lat.toDouble(), lon.toDouble()};
}

size_t qHash(const City& city, size_t seed)
{
    // Hashes exactly the fields operator== compares, so equal cities hash equally, as QHash and
    // QSet require.
    return qHashMulti(seed, city.id, city.name, city.lat, city.long_);
}

const QList<City>& availableCities()
{
    // A function-local static is built once, on the first call; C++ makes that first
    // initialisation thread-safe. The returned reference stays valid for the rest of the program.
    static const QList<City> cities = [] {
        // Each entry gives the id, name, latitude and longitude. Only the first entry's id differs
        // from its name.
        QList<City> list{
            {QStringLiteral("Current"), QStringLiteral("Cupertino (Default)"), 37.323, -122.0322},
            {QStringLiteral("London"), QStringLiteral("London"), 51.5074, -0.1278},
            {QStringLiteral("New York"), QStringLiteral("New York"), 40.7128, -74.006},
            {QStringLiteral("Tokyo"), QStringLiteral("Tokyo"), 35.6762, 139.6503},
            {QStringLiteral("Paris"), QStringLiteral("Paris"), 48.8566, 2.3522},
            {QStringLiteral("Sydney"), QStringLiteral("Sydney"), -33.8688, 151.2093},
            {QStringLiteral("Dubai"), QStringLiteral("Dubai"), 25.2048, 55.2708},
            {QStringLiteral("Singapore"), QStringLiteral("Singapore"), 1.3521, 103.8198},
            {QStringLiteral("Berlin"), QStringLiteral("Berlin"), 52.52, 13.405},
            {QStringLiteral("Los Angeles"), QStringLiteral("Los Angeles"), 34.0522, -118.2437},
            {QStringLiteral("San Francisco"), QStringLiteral("San Francisco"), 37.7749, -122.4194},
            {QStringLiteral("Toronto"), QStringLiteral("Toronto"), 43.6532, -79.3832},
            {QStringLiteral("Mumbai"), QStringLiteral("Mumbai"), 19.076, 72.8777},
            {QStringLiteral("Hong Kong"), QStringLiteral("Hong Kong"), 22.3193, 114.1694},
        };
        // Code-point order, as the picker lists them.
        std::sort(list.begin(), list.end(), [](const City& a, const City& b) { return a.name < b.name; });
        // After sorting, "Cupertino (Default)" falls between Berlin and Dubai, so the "Current"
        // entry is second, not first.
        return list;
    }();
    return cities;
}

} // namespace settings
