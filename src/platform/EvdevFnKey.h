#pragma once

#include "platform/InputMonitors.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <functional>

class QSocketNotifier;
class QFileSystemWatcher;

namespace platform {

// The global Fn-key source for push-to-talk: reads the key events of every
// keyboard that has an Fn key, through the Linux input devices, where this
// user may read them, and hands each change of the Fn state to the monitor
// hub as a modifier change. Keyboards plugged in later are picked up; one
// that goes away while Fn is held lets Fn go. At start one line says which
// keyboards it reads, or what is missing.
class EvdevFnKey : public QObject {
    Q_OBJECT
public:
    // What an open input device says of itself.
    struct Capabilities {
        bool keyboard = false;
        bool fnKey = false;
        QString name;
    };
    // The kernel's answer by default.
    using Probe = std::function<Capabilities(int fd)>;
    static Capabilities probeDevice(int fd);

    explicit EvdevFnKey(EventMonitorHub& hub, QString directory = QStringLiteral("/dev/input"), Probe probe = {},
        QObject* parent = nullptr);
    ~EvdevFnKey() override;

    // Some keyboard with an Fn key can be read.
    bool isAvailable() const { return !devices_.isEmpty(); }
    bool isPressed() const { return pressed_; }

    // Reads events from an open device (the scan calls this for each keyboard it can read).
    void addDevice(int fd, const QString& name);
    // Looks for keyboards not yet read.
    void scan();

Q_SIGNALS:
    // A first keyboard with an Fn key came, or the last one went.
    void availabilityChanged(bool available);

private:
    struct Device {
        QString name;
        QSocketNotifier* notifier;
        bool fnDown = false;
        // Events were lost: the rest up to the next report is partial.
        bool resyncing = false;
    };
    // What a scan found, for the line at start.
    struct Census {
        int devices = 0;
        int readable = 0;
        int keyboards = 0;
        QStringList withFn;
    };
    Census scanDevices();
    void logCensus(const Census& census) const;
    void readDevice(int fd);
    void dropDevice(int fd);
    void publish();
    void setAvailable(bool wasAvailable);

    EventMonitorHub& hub_;
    QString directory_;
    Probe probe_;
    QHash<int, Device> devices_;
    QFileSystemWatcher* watcher_ = nullptr;
    bool pressed_ = false;
};

} // namespace platform
