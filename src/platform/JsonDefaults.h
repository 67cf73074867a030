#pragma once

#include "platform/Defaults.h"

#include <QJsonObject>
#include <QSet>

#include <optional>

class QFileSystemWatcher;

namespace platform {

class Scheduler;

// The user-defaults store kept as one type-tagged JSON document, e.g.
//   {"kWindowScale": {"number": 1.5}, "kButtonOrder": {"list": ["box", "clock"]}}
// Writes are coalesced within one turn of the event loop and go key by key:
// the file is read again and only the keys changed here are put into it, so
// what an editor or another process wrote meanwhile stays; their changes are
// taken in when the file changes. Only a regular file of at most 1 MB is
// read, without ever blocking; one that cannot be used is moved aside, never
// overwritten.
class JsonDefaults : public Defaults {
    Q_OBJECT
public:
    JsonDefaults(QString path, Scheduler& scheduler, QObject* parent = nullptr);
    ~JsonDefaults() override;

    // $XDG_CONFIG_HOME/zorim/defaults.json
    static QString standardPath();
    static constexpr qint64 kMaxFileBytes = 1 << 20;

    const QString& path() const { return path_; }
    // Writes pending changes now. Returns false when the write failed.
    bool flush();
    // Reads the file again and takes what others changed in it; keys changed
    // here and not yet written keep their values. Runs when the file changes.
    void reload();
    // How many times the file has been written (for measurements).
    int writeCount() const { return writeCount_; }

    // The document's form. A value of a kind this build does not write, or
    // out of its range, decodes to an invalid QVariant.
    static QJsonObject encodeValue(const QVariant& value);
    static QVariant decodeValue(const QJsonValue& entry);
    struct Parsed {
        std::optional<QJsonObject> root; // absent when the bytes are no JSON object
        QString error;
        QHash<QString, QVariant> values;
        QStringList unreadable; // keys whose entries do not decode
    };
    static Parsed parse(const QByteArray& bytes);

protected:
    void didChange(const QString& key) override;

private:
    struct Document {
        enum class State { ok, missing, unusable, unreadable };
        State state = State::missing;
        QJsonObject root;
        QHash<QString, QVariant> values;
        QStringList unreadable;
        QString reason;
    };
    Document read() const;
    void load();
    bool moveAside(const QString& reason);
    void adopt(const Document& document);
    void watch();
    void queueFlush(double delay);
    bool write(bool mayRetry);

    QString path_;
    Scheduler& scheduler_;
    // Keys changed here since the last write.
    QSet<QString> pending_;
    bool flushQueued_ = false;
    bool writable_ = true;
    int lockTries_ = 0;
    int writeCount_ = 0;
    QFileSystemWatcher* watcher_ = nullptr;
};

} // namespace platform
