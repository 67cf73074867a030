/*
 * Converts event property values to JSON for writing and back when reading. Writing tries text,
 * integer, double and Boolean in that order and falls back to null; reading maps each JSON type to
 * the matching QVariant.
 */
#include "analytics/AnyCodable.h"

#include <cmath>
#include <limits>

namespace {

std::optional<qint64> asInteger(const QVariant& value)
{
    // Bool is not listed, so true and false stay Booleans rather than 1 and 0.
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
        return value.toLongLong();
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UShort: {
        const qulonglong unsignedValue = value.toULongLong();
        // E.g. 2^63 as an unsigned value does not fit; since asDouble also rejects unsigned types,
        // it is written as null.
        if (unsignedValue > qulonglong(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return qint64(unsignedValue);
    }
    default:
        return std::nullopt;
    }
}

std::optional<double> asDouble(const QVariant& value)
{
    const int type = value.typeId();
    // Only floating types count; text that looks numeric is not converted.
    if (type == QMetaType::Double || type == QMetaType::Float)
        return value.toDouble();
    return std::nullopt;
}

} // namespace

QJsonValue AnyCodable::toJson() const
{
    if (value.typeId() == QMetaType::QString)
        return value.toString();
    if (const auto integer = asInteger(value))
        return QJsonValue(*integer);
    if (const auto number = asDouble(value))
        return std::isfinite(*number) ? QJsonValue(*number) : QJsonValue(QJsonValue::Null);
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    return QJsonValue(QJsonValue::Null);
}

std::optional<AnyCodable> AnyCodable::fromJson(const QJsonValue& json)
{
    switch (json.type()) {
    case QJsonValue::Undefined:
        return std::nullopt;
    case QJsonValue::String:
        return AnyCodable(json.toString());
    case QJsonValue::Double: {
        // A whole number reads as an integer; probing with two defaults tells
        // a real 0 or 1 from "does not fit".
        const qint64 low = json.toInteger(0);
        // toInteger returns its default when the value is not a whole number that fits: 2.5 gives
        // 0 and 1, which differ, so it stays a double; 0 gives 0 both times and becomes an
        // integer.
        if (low == json.toInteger(1))
            return AnyCodable(QVariant(low));
        return AnyCodable(json.toDouble());
    }
    case QJsonValue::Bool:
        return AnyCodable(json.toBool());
    default:
        // JSON null, arrays and objects all become the null marker.
        return AnyCodable(nullMarker());
    }
}
