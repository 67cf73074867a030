#pragma once

#include "platform/InputMonitors.h"

#include <QHash>
#include <QObject>
#include <QString>

class QSocketNotifier;
class QFileSystemWatcher;

namespace platform {

// The global Fn-key source for push-to-talk: reads the key events of every
// keyboard that has an Fn key, through the Linux input devices, where this
// user may read them, and hands each change of the Fn state to the monitor
// hub as a modifier change. Keyboards plugged in later are picked up; one
// that goes away while Fn is held lets Fn go.
class EvdevFnKey : public QObject {
    Q_OBJECT
public:
    explicit EvdevFnKey(EventMonitorHub& hub, QString directory = QStringLiteral("/dev/input"), QObject* parent = nullptr);
    ~EvdevFnKey() override;

    // Some keyboard with an Fn key can be read.
    bool isAvailable() const { return !devices_.isEmpty(); }
    bool isPressed() const { return pressed_; }

    // Reads events from an open device (the scan calls this for each keyboard it can read).
    void addDevice(int fd, const QString& name);
    // Looks for keyboards not yet read.
    void scan();

private:
    struct Device {
        QString name;
        QSocketNotifier* notifier;
        bool fnDown = false;
    };
    void readDevice(int fd);
    void dropDevice(int fd);
    void publish();

    EventMonitorHub& hub_;
    QString directory_;
    QHash<int, Device> devices_;
    QFileSystemWatcher* watcher_ = nullptr;
    bool pressed_ = false;
};

} // namespace platform
