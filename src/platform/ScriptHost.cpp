#include "platform/ScriptHost.h"

#include "platform/Log.h"

#include <QStringList>

#include <cmath>
#include <limits>

namespace platform {

namespace {
const QString kErrorNumber = QStringLiteral("NSAppleScriptErrorNumber");
const QString kErrorMessage = QStringLiteral("NSAppleScriptErrorMessage");
const QString kErrorBrief = QStringLiteral("NSAppleScriptErrorBriefMessage");
} // namespace

ScriptValue ScriptValue::text(QString value)
{
    ScriptValue v;
    v.value_ = std::move(value);
    return v;
}

ScriptValue ScriptValue::number(double value)
{
    ScriptValue v;
    v.value_ = value;
    return v;
}

ScriptValue ScriptValue::boolean(bool value)
{
    ScriptValue v;
    v.value_ = value;
    return v;
}

ScriptValue ScriptValue::data(QByteArray value)
{
    ScriptValue v;
    v.value_ = std::move(value);
    return v;
}

ScriptValue ScriptValue::list(QList<ScriptValue> items)
{
    ScriptValue v;
    v.value_ = std::move(items);
    return v;
}

bool ScriptValue::isList() const
{
    return std::holds_alternative<QList<ScriptValue>>(value_);
}

int ScriptValue::numberOfItems() const
{
    const auto* items = std::get_if<QList<ScriptValue>>(&value_);
    return items ? static_cast<int>(items->size()) : 0;
}

std::optional<ScriptValue> ScriptValue::item(int index) const
{
    const auto* items = std::get_if<QList<ScriptValue>>(&value_);
    if (!items || index < 1 || index > items->size())
        return std::nullopt;
    return items->at(index - 1);
}

std::optional<QString> ScriptValue::stringValue() const
{
    if (const auto* s = std::get_if<QString>(&value_))
        return *s;
    return std::nullopt;
}

double ScriptValue::doubleValue() const
{
    if (const auto* d = std::get_if<double>(&value_))
        return *d;
    if (const auto* b = std::get_if<bool>(&value_))
        return *b ? 1.0 : 0.0;
    return 0.0;
}

qint32 ScriptValue::int32Value() const
{
    const double d = doubleValue();
    if (!std::isfinite(d) || d != std::trunc(d) || d < std::numeric_limits<qint32>::min()
        || d > std::numeric_limits<qint32>::max())
        return 0;
    return static_cast<qint32>(d);
}

bool ScriptValue::booleanValue() const
{
    if (const auto* b = std::get_if<bool>(&value_))
        return *b;
    if (const auto* d = std::get_if<double>(&value_))
        return *d != 0.0 && !std::isnan(*d);
    return false;
}

QByteArray ScriptValue::data() const
{
    if (const auto* bytes = std::get_if<QByteArray>(&value_))
        return *bytes;
    if (const auto* s = std::get_if<QString>(&value_))
        return s->toUtf8();
    return {};
}

ScriptResult ScriptResult::failure(int number, const QString& message, const QString& player)
{
    ScriptResult result;
    result.error = QVariantMap{
        {kErrorNumber, number},
        {kErrorMessage, message},
        {kErrorBrief, message},
    };
    result.player = player;
    return result;
}

std::optional<int> ScriptResult::errorNumber() const
{
    if (!error)
        return std::nullopt;
    const QVariant number = error->value(kErrorNumber);
    if (number.typeId() != QMetaType::Int)
        return std::nullopt;
    return number.toInt();
}

QString describeErrorInfo(const QVariantMap& info)
{
    QStringList entries;
    for (auto it = info.cbegin(); it != info.cend(); ++it) {
        const QVariant& v = it.value();
        const QString text = v.typeId() == QMetaType::QString ? quotedText(v.toString()) : v.toString();
        entries << it.key() + QStringLiteral(" = ") + text + QLatin1Char(';');
    }
    return QStringLiteral("{") + entries.join(QLatin1Char(' ')) + QStringLiteral("}");
}

} // namespace platform
