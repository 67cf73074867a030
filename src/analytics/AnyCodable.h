#pragma once

#include <QJsonValue>
#include <QVariant>

#include <optional>

// Carries one event property of any type. Only text, integers that fit 64
// signed bits, doubles and Booleans reach the file; everything else is null.
struct AnyCodable {
    AnyCodable() = default;
    explicit AnyCodable(QVariant value) : value(std::move(value)) {}

    // Tried in order: text, integer, double, Boolean, else null. A double that
    // is not finite is written as null, so one bad value cannot sink a batch.
    QJsonValue toJson() const;
    // Tried in order: text, integer (whole numbers that fit), double, Boolean;
    // anything else becomes the null marker (a QVariant holding nullptr).
    // None only when there is no value at all (an undefined QJsonValue).
    static std::optional<AnyCodable> fromJson(const QJsonValue& json);

    static QVariant nullMarker() { return QVariant::fromValue(nullptr); }

    QVariant value;
};
