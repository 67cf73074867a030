#pragma once

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QSizeF>
#include <QString>

#include <optional>

// The option types of the settings store. Each option's raw text is at once
// its label, its stored form and its identity.
namespace settings {

enum class AppProfile { default_, presentation };
enum class BoxClickAction { open, reveal, copy, select, none };
enum class NotchHotCornerAction { calendar, clock, control, box, mirror, smartMirror, settings, none };
enum class MirrorSize { xl, xxl, xxxl };

QString rawValue(AppProfile value);
QString rawValue(BoxClickAction value);
QString rawValue(NotchHotCornerAction value);
QString rawValue(MirrorSize value);

// Every case in declaration order.
template <class T>
QList<T> allCases();
template <>
QList<AppProfile> allCases<AppProfile>();
template <>
QList<BoxClickAction> allCases<BoxClickAction>();
template <>
QList<NotchHotCornerAction> allCases<NotchHotCornerAction>();
template <>
QList<MirrorSize> allCases<MirrorSize>();

// The case whose raw text is exactly the text (case-sensitive), else none.
template <class T>
std::optional<T> fromRawValue(const QString& text)
{
    for (T value : allCases<T>()) {
        if (rawValue(value) == text)
            return value;
    }
    return std::nullopt;
}

// The identity of the identifiable option types.
template <class T>
QString id(T value)
{
    return rawValue(value);
}

// Width and height of the mirror pane, in points.
QSizeF dimensions(MirrorSize size);

// A named place whose sunrise and sunset the clock shows.
struct City {
    QString id;
    QString name;
    double lat = 0;
    double long_ = 0;

    // All four fields decide.
    friend bool operator==(const City& a, const City& b)
    {
        return a.id == b.id && a.name == b.name && a.lat == b.lat && a.long_ == b.long_;
    }

    QJsonObject toJson() const;
    // Needs all four keys with the right types; other keys are ignored.
    static std::optional<City> fromJson(const QJsonObject& object);
};

size_t qHash(const City& city, size_t seed = 0);

// The fourteen selectable cities, sorted by name.
const QList<City>& availableCities();

} // namespace settings
