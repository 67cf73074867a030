#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>
#include <variant>

namespace platform {

// One value of a script's answer: text, number, Boolean, data, or a list of
// those. The readers coerce the way the players' answers are read: a reader
// of the wrong kind gives its empty value, never a failure.
class ScriptValue {
public:
    ScriptValue() = default;
    static ScriptValue text(QString value);
    static ScriptValue number(double value);
    static ScriptValue boolean(bool value);
    static ScriptValue data(QByteArray value);
    static ScriptValue list(QList<ScriptValue> items);

    bool isList() const;
    // Items of a list; 0 for any other value.
    int numberOfItems() const;
    // Numbered from 1; none outside the list.
    std::optional<ScriptValue> item(int index) const;

    // Text only; none for every other kind.
    std::optional<QString> stringValue() const;
    // A number (a Boolean as 0 or 1); 0 otherwise.
    double doubleValue() const;
    // A finite whole number that fits 32 bits; 0 otherwise.
    qint32 int32Value() const;
    // Non-zero numbers and true; false otherwise.
    bool booleanValue() const;
    // The bytes of data, the UTF-8 of text; empty otherwise.
    QByteArray data() const;

private:
    std::variant<std::monostate, QString, double, bool, QByteArray, QList<ScriptValue>> value_;
};

// The answer to one script: a result, or error information keyed like the
// platform's error dictionary ("NSAppleScriptErrorNumber" holds the number).
struct ScriptResult {
    std::optional<ScriptValue> value;
    std::optional<QVariantMap> error;
    // The player that answered, as the host addresses it; empty when none did.
    QString player;

    static ScriptResult failure(int number, const QString& message, const QString& player = {});
    std::optional<int> errorNumber() const;
};

// The error dictionary's text form, on one line.
QString describeErrorInfo(const QVariantMap& info);

// Runs script texts against the desktop's players. An answer arrives on the
// main thread, exactly once, after run() has returned.
class ScriptHost {
public:
    using Completion = std::function<void(ScriptResult)>;

    virtual ~ScriptHost() = default;

    // `player` picks the player a text addresses (an address from an earlier
    // answer); empty lets the text's own application name decide.
    virtual void run(const QString& source, const QString& player, Completion done) = 0;
};

} // namespace platform
