#pragma once

#include "platform/LoginItems.h"

namespace platform {

// Login items as an XDG autostart entry: <autostart folder>/zorim.desktop,
// whose Exec= starts the running binary.
class XdgAutostart : public LoginItems {
public:
    // Empty arguments mean $XDG_CONFIG_HOME/autostart (read at each call) and
    // the running binary.
    explicit XdgAutostart(QString folder = {}, QString executable = {});

    Status status() const override;
    std::optional<QString> registerApp() override;
    std::optional<QString> unregisterApp() override;

    QString entryPath() const;
    // An Exec= value that starts exactly this program, quoted and escaped as
    // the Desktop Entry rules require.
    static QString execValue(const QString& program);

    // Larger entries are not read.
    static constexpr qint64 kMaxEntryBytes = 1 << 20;

private:
    QString executable() const;
    // The entry's bytes when it is a regular file of modest size; anything
    // else in its place is moved aside with a log line.
    std::optional<QByteArray> readEntry() const;

    QString folder_;
    QString executable_;
};

} // namespace platform
