#include "platform/JsonDefaults.h"

#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/Scheduler.h"
#include "platform/Time.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QSaveFile>

#include <cmath>

namespace platform {

namespace {

const QString kNumber = QStringLiteral("number");
const QString kBool = QStringLiteral("bool");
const QString kText = QStringLiteral("text");
const QString kList = QStringLiteral("list");
const QString kData = QStringLiteral("data");
const QString kDate = QStringLiteral("date");

QJsonValue scalarToJson(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Double: {
        const double d = value.toDouble();
        // JSON has no NaN or infinity; keep the key readable rather than lose the file.
        return std::isfinite(d) ? QJsonValue(d) : QJsonValue(QJsonValue::Null);
    }
    case QMetaType::Bool:
        return value.toBool();
    default:
        return value.toString();
    }
}

QJsonObject encode(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Double:
        return {{kNumber, scalarToJson(value)}};
    case QMetaType::Bool:
        return {{kBool, value.toBool()}};
    case QMetaType::QString:
        return {{kText, value.toString()}};
    case QMetaType::QByteArray:
        return {{kData, QString::fromLatin1(value.toByteArray().toBase64())}};
    case QMetaType::QDateTime:
        return {{kDate, secondsSinceReferenceDate(value.toDateTime())}};
    case QMetaType::QVariantList: {
        QJsonArray array;
        for (const QVariant& element : value.toList())
            array.append(scalarToJson(element));
        return {{kList, array}};
    }
    default:
        return {};
    }
}

// An invalid QVariant when the entry is not one this build writes.
QVariant decode(const QJsonValue& entry)
{
    if (!entry.isObject())
        return {};
    const QJsonObject object = entry.toObject();
    if (object.size() != 1)
        return {};
    const QString tag = object.begin().key();
    const QJsonValue payload = object.begin().value();
    if (tag == kNumber && payload.isDouble())
        return payload.toDouble();
    if (tag == kBool && payload.isBool())
        return payload.toBool();
    if (tag == kText && payload.isString())
        return payload.toString();
    if (tag == kDate && payload.isDouble())
        return dateFromReferenceSeconds(payload.toDouble());
    if (tag == kData && payload.isString()) {
        const auto result = QByteArray::fromBase64Encoding(payload.toString().toLatin1(),
            QByteArray::AbortOnBase64DecodingErrors);
        if (result)
            return *result;
        return {};
    }
    if (tag == kList && payload.isArray()) {
        QVariantList list;
        for (const QJsonValue& element : payload.toArray()) {
            if (element.isDouble())
                list.append(element.toDouble());
            else if (element.isBool())
                list.append(element.toBool());
            else if (element.isString())
                list.append(element.toString());
            else
                return {};
        }
        return list;
    }
    return {};
}

} // namespace

JsonDefaults::JsonDefaults(QString path, Scheduler& scheduler, QObject* parent)
    : Defaults(parent), path_(std::move(path)), scheduler_(scheduler)
{
    load();
    if (auto* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, [this]() { flush(); });
}

JsonDefaults::~JsonDefaults()
{
    flush();
}

QString JsonDefaults::standardPath()
{
    return configHome() + QStringLiteral("/zorim/defaults.json");
}

void JsonDefaults::load()
{
    QFile file(path_);
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly)) {
        moveAside(file.errorString());
        return;
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    file.close();
    if (error.error != QJsonParseError::NoError) {
        moveAside(error.errorString());
        return;
    }
    if (!document.isObject()) {
        moveAside(QStringLiteral("not a JSON object"));
        return;
    }
    QHash<QString, QVariant> loaded;
    const QJsonObject root = document.object();
    for (auto it = root.begin(); it != root.end(); ++it) {
        const QVariant value = decode(it.value());
        if (value.isValid()) {
            loaded.insert(it.key(), value);
        } else {
            log(QStringLiteral("Defaults: Ignoring unreadable value for %1 in %2").arg(it.key(), path_));
            unreadable_.insert(it.key(), it.value());
        }
    }
    replaceAll(std::move(loaded));
}

void JsonDefaults::moveAside(const QString& reason)
{
    QString aside = path_ + QStringLiteral(".corrupt");
    for (int n = 2; QFileInfo::exists(aside); ++n)
        aside = path_ + QStringLiteral(".corrupt-%1").arg(n);
    if (QFile::rename(path_, aside)) {
        log(QStringLiteral("Defaults: Could not read %1 (%2); moved it aside to %3 and started empty")
                .arg(path_, reason, aside));
    } else {
        writable_ = false;
        log(QStringLiteral("Defaults: Could not read %1 (%2) nor move it aside; changes will not be saved")
                .arg(path_, reason));
    }
}

void JsonDefaults::didChange(const QString& key)
{
    unreadable_.remove(key);
    dirty_ = true;
    if (flushQueued_)
        return;
    flushQueued_ = true;
    QPointer<JsonDefaults> self(this);
    scheduler_.async([self]() {
        if (self) {
            self->flushQueued_ = false;
            self->flush();
        }
    });
}

bool JsonDefaults::flush()
{
    if (!dirty_)
        return true;
    if (!writable_)
        return false;
    QJsonObject root = unreadable_;
    const auto& all = values();
    for (auto it = all.begin(); it != all.end(); ++it)
        root.insert(it.key(), encode(it.value()));

    const QString folder = QFileInfo(path_).absolutePath();
    QSaveFile file(path_);
    QString error;
    if (!QDir().mkpath(folder))
        error = QStringLiteral("cannot create folder %1").arg(folder);
    else if (!file.open(QIODevice::WriteOnly))
        error = file.errorString();
    else if (file.write(QJsonDocument(root).toJson(QJsonDocument::Indented)) < 0 || !file.commit())
        error = file.errorString();
    if (!error.isEmpty()) {
        log(QStringLiteral("Defaults: Could not save %1: %2").arg(path_, error));
        return false;
    }
    dirty_ = false;
    ++writeCount_;
    return true;
}

} // namespace platform
