#include "platform/EvdevFnKey.h"

#include <QDir>
#include <QFileSystemWatcher>
#include <QSocketNotifier>

#include <linux/input.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace platform {

namespace {

bool hasFnKey(int fd)
{
    unsigned long bits[KEY_MAX / (8 * sizeof(unsigned long)) + 1] = {};
    if (ioctl(fd, EVIOCGBIT(EV_KEY, sizeof(bits)), bits) < 0)
        return false;
    constexpr size_t perWord = 8 * sizeof(unsigned long);
    return (bits[KEY_FN / perWord] >> (KEY_FN % perWord)) & 1UL;
}

} // namespace

EvdevFnKey::EvdevFnKey(EventMonitorHub& hub, QString directory, QObject* parent)
    : QObject(parent), hub_(hub), directory_(std::move(directory))
{
    scan();
    if (QDir(directory_).exists()) {
        watcher_ = new QFileSystemWatcher({directory_}, this);
        connect(watcher_, &QFileSystemWatcher::directoryChanged, this, &EvdevFnKey::scan);
    }
}

EvdevFnKey::~EvdevFnKey()
{
    const auto fds = devices_.keys();
    for (int fd : fds) {
        delete devices_[fd].notifier;
        ::close(fd);
    }
}

void EvdevFnKey::scan()
{
    QSet<QString> open;
    for (const Device& d : std::as_const(devices_))
        open.insert(d.name);
    const QStringList entries = QDir(directory_).entryList({QStringLiteral("event*")}, QDir::System | QDir::Files);
    for (const QString& entry : entries) {
        const QString path = directory_ + QLatin1Char('/') + entry;
        if (open.contains(path))
            continue;
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue; // not this user's to read
        if (!hasFnKey(fd)) {
            ::close(fd);
            continue;
        }
        addDevice(fd, path);
    }
}

void EvdevFnKey::addDevice(int fd, const QString& name)
{
    auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this, fd] { readDevice(fd); });
    devices_.insert(fd, {name, notifier, false});
}

void EvdevFnKey::readDevice(int fd)
{
    auto it = devices_.find(fd);
    if (it == devices_.end())
        return;
    input_event events[64];
    while (true) {
        const ssize_t n = ::read(fd, events, sizeof(events));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        if (n <= 0) {
            // Unplugged (or the device broke): forget it, and let go of an Fn it held.
            dropDevice(fd);
            return;
        }
        const size_t count = static_cast<size_t>(n) / sizeof(input_event);
        for (size_t i = 0; i < count; ++i) {
            const input_event& e = events[i];
            // 1 press, 0 release; a held key's repeats (2) change nothing.
            if (e.type == EV_KEY && e.code == KEY_FN && (e.value == 0 || e.value == 1))
                it->fnDown = e.value == 1;
        }
        if (static_cast<size_t>(n) < sizeof(events))
            break;
    }
    publish();
}

void EvdevFnKey::dropDevice(int fd)
{
    auto it = devices_.find(fd);
    if (it == devices_.end())
        return;
    it->notifier->setEnabled(false);
    it->notifier->deleteLater();
    devices_.erase(it);
    ::close(fd);
    publish();
}

void EvdevFnKey::publish()
{
    bool down = false;
    for (const Device& d : std::as_const(devices_))
        down = down || d.fnDown;
    if (down == pressed_)
        return;
    pressed_ = down;
    ModifierFlags flags;
    flags.function = down;
    hub_.deliverFlagsChanged(flags);
}

} // namespace platform
