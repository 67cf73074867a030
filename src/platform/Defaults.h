#pragma once

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace platform {

// The user-defaults store: typed values by key, in memory. A value is one of
// number (double), Boolean, text, list (of numbers, Booleans and texts), data
// or date; a Boolean is never a number and a number never a Boolean.
// Main thread only. JsonDefaults persists it.
class Defaults : public QObject {
    Q_OBJECT
public:
    explicit Defaults(QObject* parent = nullptr);
    ~Defaults() override;

    // The value under the key, or an invalid QVariant when there is none.
    QVariant object(const QString& key) const;
    // Stores a value; an invalid QVariant removes the key. Integers become
    // numbers; a value of any other kind is refused with a log line.
    void setObject(const QString& key, const QVariant& value);
    void remove(const QString& key);

    std::optional<double> number(const QString& key) const;
    std::optional<bool> boolean(const QString& key) const;
    std::optional<QString> string(const QString& key) const;
    // Absent unless the value is a list whose elements are all texts.
    std::optional<QStringList> stringArray(const QString& key) const;
    // Absent unless the value is a list whose elements are all numbers.
    std::optional<QList<double>> numberArray(const QString& key) const;
    std::optional<QByteArray> data(const QString& key) const;
    std::optional<QDateTime> date(const QString& key) const;

    void setDouble(const QString& key, double value);
    void setBool(const QString& key, bool value);
    void setString(const QString& key, const QString& value);
    void setStringList(const QString& key, const QStringList& value);
    void setNumberList(const QString& key, const QList<double>& value);
    void setData(const QString& key, const QByteArray& value);
    void setDate(const QString& key, const QDateTime& value);

    QStringList keys() const;

    // Normalises a value to one of the stored kinds; invalid when it has none.
    static QVariant normalized(const QVariant& value);

Q_SIGNALS:
    // After every write, also when the value is unchanged.
    void valueChanged(const QString& key);

protected:
    // Called after every write, before valueChanged.
    virtual void didChange(const QString& key);
    const QHash<QString, QVariant>& values() const { return values_; }
    void replaceAll(QHash<QString, QVariant> values) { values_ = std::move(values); }
    // Takes a value that someone else stored (an invalid one removes the
    // key): announced like a write, but not written back.
    void takeExternal(const QString& key, const QVariant& value);

private:
    QHash<QString, QVariant> values_;
};

} // namespace platform
