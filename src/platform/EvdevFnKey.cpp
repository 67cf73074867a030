/*
 * Watches the evdev input nodes in one directory for the Fn key and reports the combined Fn state
 * to the hub as modifier flags. At construction, and whenever the directory changes, scanDevices
 * probes each event node it does not already hold. It keeps only the nodes reporting KEY_FN, each
 * with a socket notifier. readDevice drains a device's events into that device's own fnDown flag.
 * publish ORs the flags of all devices and delivers only changes. Adding or dropping a device may
 * also flip availability, signalled through setAvailable.
 */
#include "platform/EvdevFnKey.h"

#include "platform/Log.h"

#include <QDir>
#include <QFileSystemWatcher>
#include <QSet>
#include <QSocketNotifier>

#include <linux/input.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace platform {

namespace {

bool hasKey(const unsigned long* bits, int key)
{
    // Bit key of the bitmap: with 64-bit longs, key 70 is bit 6 of word 1.
    constexpr size_t perWord = 8 * sizeof(unsigned long);
    return (bits[size_t(key) / perWord] >> (size_t(key) % perWord)) & 1UL;
}

// Whether the device holds Fn down now; one that cannot say holds nothing.
bool fnHeld(int fd)
{
    // One bit per key code up to KEY_MAX, zeroed so that unreported keys read as released.
    unsigned long bits[KEY_MAX / (8 * sizeof(unsigned long)) + 1] = {};
    return ioctl(fd, EVIOCGKEY(sizeof(bits)), bits) >= 0 && hasKey(bits, KEY_FN);
}

const QString kNoDictation = QStringLiteral("holding Fn cannot start a dictation; the search field's microphone still can");

} // namespace

EvdevFnKey::Capabilities EvdevFnKey::probeDevice(int fd)
{
    Capabilities capabilities;
    unsigned long bits[KEY_MAX / (8 * sizeof(unsigned long)) + 1] = {};
    // If the device cannot list its keys, the default capabilities (no Fn, no keyboard) make the
    // caller close it.
    if (ioctl(fd, EVIOCGBIT(EV_KEY, sizeof(bits)), bits) < 0)
        return capabilities;
    capabilities.fnKey = hasKey(bits, KEY_FN);
    // Letters and a space bar: a keyboard, not a power button or a mouse.
    capabilities.keyboard = capabilities.fnKey || (hasKey(bits, KEY_A) && hasKey(bits, KEY_Z) && hasKey(bits, KEY_SPACE));
    char name[256] = {};
    // Passing one byte less than the buffer keeps a terminating zero from the zeroed array.
    if (ioctl(fd, EVIOCGNAME(sizeof(name) - 1), name) >= 0)
        capabilities.name = QString::fromUtf8(name).trimmed();
    return capabilities;
}

// Without a probe the real ioctl probe is used. The census is logged before the watcher exists,
// and a directory missing at this point is never watched.
EvdevFnKey::EvdevFnKey(EventMonitorHub& hub, QString directory, Probe probe, QObject* parent)
    : QObject(parent), hub_(hub), directory_(std::move(directory)), probe_(probe ? std::move(probe) : Probe(probeDevice))
{
    logCensus(scanDevices());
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

// Rescans log only the Fn devices newly opened; the rest of the census is dropped.
void EvdevFnKey::scan()
{
    const Census census = scanDevices();
    if (!census.withFn.isEmpty())
        log(QStringLiteral("EvdevFnKey: Reading Fn from ") + census.withFn.join(QStringLiteral(", ")));
}

EvdevFnKey::Census EvdevFnKey::scanDevices()
{
    Census census;
    QSet<QString> open;
    // Held devices are stored under their path, so this set matches the paths built below.
    for (const Device& d : std::as_const(devices_))
        open.insert(d.name);
    const QStringList entries = QDir(directory_).entryList({QStringLiteral("event*")}, QDir::System | QDir::Files);
    for (const QString& entry : entries) {
        ++census.devices;
        const QString path = directory_ + QLatin1Char('/') + entry;
        // Held devices are not reopened; they count as readable keyboards, since holding Fn
        // implies a keyboard. Nodes that vanished stay held until a read on them fails.
        if (open.contains(path)) {
            ++census.readable;
            ++census.keyboards;
            continue;
        }
        // Non-blocking, so readDevice can drain until EAGAIN instead of stalling the event loop.
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue; // not this user's to read
        ++census.readable;
        const Capabilities capabilities = probe_(fd);
        census.keyboards += capabilities.keyboard ? 1 : 0;
        // Devices without Fn only feed the census and are closed at once.
        if (!capabilities.fnKey) {
            ::close(fd);
            continue;
        }
        census.withFn << (capabilities.name.isEmpty() ? path : QStringLiteral("%1 (%2)").arg(path, capabilities.name));
        addDevice(fd, path);
    }
    return census;
}

namespace {
QString counted(int n, const char* thing)
{
    // counted(1, "device") gives "1 device", counted(3, "keyboard") gives "3 keyboards".
    return QStringLiteral("%1 %2%3").arg(n).arg(QLatin1String(thing), n == 1 ? QString() : QStringLiteral("s"));
}
} // namespace

void EvdevFnKey::logCensus(const Census& census) const
{
    QString line;
    const int unreadable = census.devices - census.readable;
    // Cases run from most to least specific: Fn found, no nodes at all, none readable, and then
    // whether any keyboard was readable.
    if (isAvailable()) {
        line = QStringLiteral("Holding Fn dictates; reading Fn from ") + census.withFn.join(QStringLiteral(", "));
    } else if (census.devices == 0) {
        line = QStringLiteral("No input devices in %1: %2").arg(directory_, kNoDictation);
    } else if (census.readable == 0) {
        line = QStringLiteral("No input device in %1 can be read by this user (%2): %3. Reading the keyboard needs read "
                              "access to its device, on most systems membership in the \"input\" group")
                   .arg(directory_, counted(census.devices, "device"), kNoDictation);
    } else {
        const bool keyboards = census.keyboards > 0;
        QString read = keyboards ? counted(census.keyboards, "keyboard") + QStringLiteral(" read")
                                 : counted(census.readable, "device") + QStringLiteral(" read");
        if (unreadable > 0)
            read += QStringLiteral(", ") + counted(unreadable, "device") + QStringLiteral(" unreadable");
        if (keyboards)
            line = QStringLiteral("No readable keyboard in %1 reports an Fn key (%2; many keyboards handle Fn in their "
                                  "firmware): %3")
                       .arg(directory_, read, kNoDictation);
        else
            line = QStringLiteral("No keyboard among the input devices this user can read in %1 (%2): %3")
                       .arg(directory_, read, kNoDictation);
    }
    log(QStringLiteral("EvdevFnKey: ") + line);
}

void EvdevFnKey::addDevice(int fd, const QString& name)
{
    // Availability is sampled before the insert, so a signal fires only on a transition, e.g. from
    // zero devices to one.
    const bool wasAvailable = isAvailable();
    auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this, fd] { readDevice(fd); });
    devices_.insert(fd, {name, notifier, false});
    setAvailable(wasAvailable);
}

void EvdevFnKey::setAvailable(bool wasAvailable)
{
    if (isAvailable() != wasAvailable)
        Q_EMIT availabilityChanged(isAvailable());
}

void EvdevFnKey::readDevice(int fd)
{
    auto it = devices_.find(fd);
    if (it == devices_.end())
        return;
    // At most 64 events per read; the loop keeps reading while the buffer comes back full.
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
            // A full buffer loses events, a release among them: the key state
            // is read from the device once the partial report has passed.
            if (e.type == EV_SYN && e.code == SYN_DROPPED) {
                it->resyncing = true;
            } else if (it->resyncing) {
                if (e.type == EV_SYN && e.code == SYN_REPORT) {
                    it->resyncing = false;
                    // The report that closes the partial one is where the kernel state is
                    // consistent again.
                    it->fnDown = fnHeld(fd);
                }
            } else if (e.type == EV_KEY && e.code == KEY_FN && (e.value == 0 || e.value == 1)) {
                // 1 press, 0 release; a held key's repeats (2) change nothing.
                it->fnDown = e.value == 1;
            }
        }
        // A short read means the queue is drained; a full buffer may have more behind it.
        if (static_cast<size_t>(n) < sizeof(events))
            break;
    }
    // Published once per batch, so a press and release within one batch deliver nothing.
    publish();
}

void EvdevFnKey::dropDevice(int fd)
{
    auto it = devices_.find(fd);
    if (it == devices_.end())
        return;
    const bool wasAvailable = isAvailable();
    // dropDevice runs from this notifier's own activated signal, so it is disabled and deleted
    // later rather than destroyed here; the fd is closed immediately.
    it->notifier->setEnabled(false);
    it->notifier->deleteLater();
    devices_.erase(it);
    ::close(fd);
    // Publishing after the erase releases an Fn that only the dropped device was holding.
    publish();
    setAvailable(wasAvailable);
}

void EvdevFnKey::publish()
{
    bool down = false;
    for (const Device& d : std::as_const(devices_))
        down = down || d.fnDown;
    // Unchanged states are not delivered, so the hub sees only press and release transitions.
    if (down == pressed_)
        return;
    pressed_ = down;
    ModifierFlags flags;
    flags.function = down;
    hub_.deliverFlagsChanged(flags);
}

} // namespace platform
