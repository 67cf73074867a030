// Reads any bytes as the preferences file, then writes every value it read
// back into the document as a save does, and reads that again. Each value
// must be written back as the file had it (dates to the millisecond), and no
// entry may be lost or change its reading.
#include "platform/JsonDefaults.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

// Qt compares numbers by how they are stored: an integer of the file beyond
// 2^53 and the double it reads as differ, though a reader gets the same value.
bool sameScalar(const QJsonValue& was, const QJsonValue& now)
{
    if (was.isDouble() && now.isDouble())
        return was.toDouble() == now.toDouble();
    return was == now;
}

bool sameEntry(const QJsonValue& read, const QJsonObject& written)
{
    const QJsonObject original = read.toObject();
    const QString tag = written.begin().key();
    if (original.size() != 1 || original.begin().key() != tag)
        return false;
    const QJsonValue was = original.begin().value();
    const QJsonValue now = written.begin().value();
    if (tag == QLatin1String("date"))
        return std::abs(was.toDouble() - now.toDouble()) <= 0.001;
    // Base64 has more than one spelling of the same bytes; those are compared
    // as values.
    if (tag == QLatin1String("data"))
        return true;
    if (tag == QLatin1String("list")) {
        const QJsonArray a = was.toArray();
        const QJsonArray b = now.toArray();
        if (a.size() != b.size())
            return false;
        for (qsizetype i = 0; i < a.size(); ++i) {
            if (!sameScalar(a[i], b[i]))
                return false;
        }
        return true;
    }
    return sameScalar(was, now);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using platform::JsonDefaults;
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const JsonDefaults::Parsed parsed = JsonDefaults::parse(bytes);
    if (!parsed.root)
        return 0;
    QJsonObject saved = *parsed.root;
    for (auto it = parsed.values.begin(); it != parsed.values.end(); ++it) {
        const QJsonObject written = JsonDefaults::encodeValue(it.value());
        if (!sameEntry(parsed.root->value(it.key()), written) || JsonDefaults::decodeValue(written) != it.value())
            std::abort(); // a value that a save would change
        saved.insert(it.key(), written);
    }
    const JsonDefaults::Parsed again = JsonDefaults::parse(QJsonDocument(saved).toJson(QJsonDocument::Indented));
    if (!again.root || again.values != parsed.values || again.unreadable != parsed.unreadable)
        std::abort(); // a save that changed what the file says
    return 0;
}
