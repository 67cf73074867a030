#pragma once

#include "TestProcess.h"

#include <QDBusConnection>
#include <QString>

// A session bus of the test's own: a dbus-daemon child process, gone with the object.
class PrivateBus {
public:
    PrivateBus();
    ~PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    bool isRunning() const { return !address_.isEmpty(); }
    QString address() const { return address_; }
    // A new connection to the bus under a name of its own.
    QDBusConnection connect(const QString& name);

private:
    TestProcess daemon_;
    QString address_;
    QStringList connections_;
};
