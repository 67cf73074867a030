#pragma once

#include "platform/Defaults.h"

#include <QJsonObject>

namespace platform {

class Scheduler;

// The user-defaults store kept as one type-tagged JSON document, e.g.
//   {"kWindowScale": {"number": 1.5}, "kButtonOrder": {"list": ["box", "clock"]}}
// Writes are coalesced within one turn of the event loop and replace the file
// atomically; a file that cannot be read is moved aside, never overwritten.
class JsonDefaults : public Defaults {
    Q_OBJECT
public:
    JsonDefaults(QString path, Scheduler& scheduler, QObject* parent = nullptr);
    ~JsonDefaults() override;

    // $XDG_CONFIG_HOME/zorim/defaults.json
    static QString standardPath();

    const QString& path() const { return path_; }
    // Writes pending changes now. Returns false when the write failed.
    bool flush();
    // How many times the file has been written (for measurements).
    int writeCount() const { return writeCount_; }

protected:
    void didChange(const QString& key) override;

private:
    void load();
    void moveAside(const QString& reason);

    QString path_;
    Scheduler& scheduler_;
    // Entries of the file this build cannot read; written back untouched.
    QJsonObject unreadable_;
    bool dirty_ = false;
    bool flushQueued_ = false;
    bool writable_ = true;
    int writeCount_ = 0;
};

} // namespace platform
