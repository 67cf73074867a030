/*
 * Keeps typed settings in an in-memory hash and normalises each written value, so readers see only
 * doubles, Booleans, texts, byte arrays, UTC dates or lists of the first three. Every write goes
 * through setObject or remove, which call the didChange hook and then emit valueChanged; the typed
 * setters only wrap their argument for setObject. Subclasses load with replaceAll, which emits
 * nothing, and take outside changes through takeExternal, which emits but skips didChange. The
 * typed getters are strict: a value of another kind reads as absent and is not converted.
 */
#include "platform/Defaults.h"

#include "platform/Log.h"

namespace platform {

Defaults::Defaults(QObject* parent) : QObject(parent) {}

Defaults::~Defaults() = default;

namespace {
bool isNumber(const QVariant& v)
{
    return v.typeId() == QMetaType::Double;
}
bool isText(const QVariant& v)
{
    return v.typeId() == QMetaType::QString;
}
bool isList(const QVariant& v)
{
    return v.typeId() == QMetaType::QVariantList;
}

QVariant normalizedScalar(const QVariant& value)
{
    // A type not named here, such as a map, is refused with an invalid result.
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Bool:
    case QMetaType::QString:
    case QMetaType::QByteArray:
        return value;
    case QMetaType::QDateTime:
        // A date stored with an offset reads back as the same instant in UTC.
        return QVariant(value.toDateTime().toUTC());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
        // Every integer type and float becomes a double, so setObject(key, 3) reads back through
        // number as 3.0 and never through boolean.
        return QVariant(value.toDouble());
    default:
        return {};
    }
}
} // namespace

QVariant Defaults::normalized(const QVariant& value)
{
    // A QStringList takes the list path and is stored as a QVariantList of texts.
    if (value.typeId() != QMetaType::QStringList && value.typeId() != QMetaType::QVariantList)
        return normalizedScalar(value);
    QVariantList out;
    for (const QVariant& element : value.toList()) {
        const QVariant scalar = normalizedScalar(element);
        const int type = scalar.typeId();
        // One element of another kind, such as a date, byte array or nested list, refuses the
        // whole list; an empty list is kept as an empty list.
        if (type != QMetaType::Double && type != QMetaType::Bool && type != QMetaType::QString)
            return {};
        out.append(scalar);
    }
    return out;
}

QVariant Defaults::object(const QString& key) const
{
    return values_.value(key);
}

void Defaults::setObject(const QString& key, const QVariant& value)
{
    // Removal notifies through remove.
    if (!value.isValid()) {
        remove(key);
        return;
    }
    const QVariant stored = normalized(value);
    // A refused value leaves the old one in place and emits nothing.
    if (!stored.isValid()) {
        log(QStringLiteral("Defaults: Refused a value of type %1 for %2").arg(QString::fromLatin1(value.typeName()), key));
        return;
    }
    values_.insert(key, stored);
    didChange(key);
    Q_EMIT valueChanged(key);
}

void Defaults::remove(const QString& key)
{
    // Notifies even when the key was absent.
    values_.remove(key);
    didChange(key);
    Q_EMIT valueChanged(key);
}

std::optional<double> Defaults::number(const QString& key) const
{
    const QVariant v = object(key);
    // A Boolean is stored as Bool, so it never answers here.
    if (isNumber(v))
        return v.toDouble();
    return std::nullopt;
}

std::optional<bool> Defaults::boolean(const QString& key) const
{
    const QVariant v = object(key);
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    return std::nullopt;
}

std::optional<QString> Defaults::string(const QString& key) const
{
    const QVariant v = object(key);
    if (isText(v))
        return v.toString();
    return std::nullopt;
}

std::optional<QStringList> Defaults::stringArray(const QString& key) const
{
    const QVariant v = object(key);
    // An empty list gives an empty QStringList; a single non-text element makes the whole read
    // absent.
    if (!isList(v))
        return std::nullopt;
    QStringList out;
    for (const QVariant& element : v.toList()) {
        if (!isText(element))
            return std::nullopt;
        out.append(element.toString());
    }
    return out;
}

std::optional<QList<double>> Defaults::numberArray(const QString& key) const
{
    const QVariant v = object(key);
    if (!isList(v))
        return std::nullopt;
    QList<double> out;
    for (const QVariant& element : v.toList()) {
        if (!isNumber(element))
            return std::nullopt;
        out.append(element.toDouble());
    }
    return out;
}

std::optional<QByteArray> Defaults::data(const QString& key) const
{
    const QVariant v = object(key);
    if (v.typeId() == QMetaType::QByteArray)
        return v.toByteArray();
    return std::nullopt;
}

std::optional<QDateTime> Defaults::date(const QString& key) const
{
    const QVariant v = object(key);
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime();
    return std::nullopt;
}

void Defaults::setDouble(const QString& key, double value)
{
    setObject(key, QVariant(value));
}

void Defaults::setBool(const QString& key, bool value)
{
    setObject(key, QVariant(value));
}

void Defaults::setString(const QString& key, const QString& value)
{
    setObject(key, QVariant(value));
}

void Defaults::setStringList(const QString& key, const QStringList& value)
{
    // Stored as a list of text variants, the same shape that normalized gives a QStringList.
    QVariantList list;
    list.reserve(value.size());
    for (const QString& s : value)
        list.append(s);
    setObject(key, list);
}

void Defaults::setNumberList(const QString& key, const QList<double>& value)
{
    QVariantList list;
    list.reserve(value.size());
    for (double d : value)
        list.append(d);
    setObject(key, list);
}

void Defaults::setData(const QString& key, const QByteArray& value)
{
    setObject(key, QVariant(value));
}

void Defaults::setDate(const QString& key, const QDateTime& value)
{
    setObject(key, QVariant(value));
}

QStringList Defaults::keys() const
{
    return values_.keys();
}

void Defaults::takeExternal(const QString& key, const QVariant& value)
{
    // The value is stored as given, without normalized, so the typed getters find it only when it
    // is already one of the stored kinds.
    if (value.isValid())
        values_.insert(key, value);
    else
        values_.remove(key);
    Q_EMIT valueChanged(key);
}

// Does nothing here; a subclass overrides it to act on its own writes.
void Defaults::didChange(const QString&) {}

} // namespace platform
