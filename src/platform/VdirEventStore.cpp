#include "platform/VdirEventStore.h"

#include "platform/IcalItemFile.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/Platform.h"
#include "platform/Scheduler.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <libical/ical.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <variant>

namespace platform {

namespace {

const QColor defaultColor(0x34, 0x78, 0xF6);

AuthorizationStatus statusOf(const QString& path)
{
    const QFileInfo root(path);
    if (!root.exists())
        return AuthorizationStatus::notDetermined;
    if (root.isDir() && root.isReadable() && root.isExecutable())
        return AuthorizationStatus::fullAccess;
    return AuthorizationStatus::denied;
}

QString errorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Closes what it holds.
struct Directory {
    explicit Directory(const QString& path) : handle(opendir(QFile::encodeName(path).constData())) {}
    ~Directory()
    {
        if (handle)
            closedir(handle);
    }
    Directory(const Directory&) = delete;
    Directory& operator=(const Directory&) = delete;
    DIR* handle;
};

struct Descriptor {
    explicit Descriptor(int fd) : fd(fd) {}
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int fd;
};

// Reads a regular file whole, never blocking on a pipe or device and never
// past the limit. Answers the bytes or why not.
std::variant<QByteArray, QString> readFile(int directory, const QByteArray& name, qint64 limit)
{
    Descriptor file(::openat(directory, name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (file.fd < 0)
        return errorText(errno);
    struct stat info {};
    if (::fstat(file.fd, &info) != 0)
        return errorText(errno);
    if (!S_ISREG(info.st_mode))
        return QStringLiteral("not a regular file");
    if (info.st_size > limit)
        return QStringLiteral("larger than %1 MB").arg(limit / (1024 * 1024));
    QByteArray bytes;
    bytes.resize(static_cast<qsizetype>(info.st_size) + 1);
    qsizetype filled = 0;
    for (;;) {
        if (filled == bytes.size()) {
            if (filled > limit)
                return QStringLiteral("larger than %1 MB").arg(limit / (1024 * 1024));
            bytes.resize(std::min<qsizetype>(bytes.size() * 2, limit + 1));
        }
        const ssize_t n = ::read(file.fd, bytes.data() + filled, static_cast<size_t>(bytes.size() - filled));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errorText(errno);
        }
        if (n == 0)
            break;
        filled += n;
    }
    bytes.truncate(filled);
    return bytes;
}

std::optional<QString> readSmallText(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return std::nullopt;
    const QByteArray folder = QFile::encodeName(info.absolutePath());
    Descriptor directory(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directory.fd < 0)
        return std::nullopt;
    const auto read = readFile(directory.fd, QFile::encodeName(info.fileName()), 4096);
    if (const auto* bytes = std::get_if<QByteArray>(&read))
        return QString::fromUtf8(*bytes).section(QLatin1Char('\n'), 0, 0).trimmed();
    return std::nullopt;
}

// "#RRGGBB", or "#RRGGBBAA" as some tools write it.
std::optional<QColor> colorFrom(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral("^#([0-9A-Fa-f]{6})([0-9A-Fa-f]{2})?$"));
    const auto match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const uint rgb = match.captured(1).toUInt(nullptr, 16);
    QColor color(QRgb(0xFF000000u | rgb));
    if (match.hasCaptured(2))
        color.setAlpha(static_cast<int>(match.captured(2).toUInt(nullptr, 16)));
    return color;
}

QString canonical(const QString& path)
{
    char resolved[PATH_MAX];
    if (!::realpath(QFile::encodeName(path).constData(), resolved))
        return path;
    return QFile::decodeName(resolved);
}

// What decides whether a file must be read again.
struct Stamp {
    qint64 modifiedNs = 0;
    qint64 size = 0;
    quint64 inode = 0;
    bool operator==(const Stamp&) const = default;
};

Stamp stampOf(const struct stat& info)
{
    return {static_cast<qint64>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec,
        static_cast<qint64>(info.st_size), static_cast<quint64>(info.st_ino)};
}

} // namespace

struct VdirEventStore::Index {
    struct File {
        Stamp stamp;
        std::shared_ptr<IcalItemFile> items; // none when the file was left out
    };
    QHash<QString, QHash<QString, File>> folders; // folder id -> file name -> file
    QByteArray zone;

    // Floating and date-only times were turned into instants in the local zone.
    void followLocalZone()
    {
        const QByteArray now = qgetenv("TZ") + '|' + QTimeZone::systemTimeZoneId();
        if (now != zone) {
            folders.clear();
            zone = now;
        }
    }
};

VdirEventStore::VdirEventStore(QString root) : root_(std::move(root)), index_(std::make_unique<Index>())
{
    // libical may abort on some errors unless told otherwise; set once, before any worker runs.
    static std::once_flag once;
    std::call_once(once, [] {
        icalerror_set_errors_are_fatal(0);
        icaltimezone_get_utc_timezone();
    });
}

VdirEventStore::~VdirEventStore() = default;

QString VdirEventStore::rootPath() const
{
    return root_.isEmpty() ? dataHome() + QStringLiteral("/calendars") : root_;
}

AuthorizationStatus VdirEventStore::authorizationStatus(EntityType) const
{
    return statusOf(rootPath());
}

void VdirEventStore::requestAccess(EntityType, AccessCompletion completion)
{
    get<Scheduler>().background([root = rootPath(), completion] {
        std::optional<QString> error;
        if (!QFileInfo::exists(root)) {
            if (QDir().mkpath(root))
                QFile::setPermissions(root, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            else
                error = QStringLiteral("cannot create ") + root;
        }
        const bool granted = statusOf(root) == AuthorizationStatus::fullAccess;
        if (!granted && !error)
            error = QStringLiteral("cannot read ") + root;
        completion(granted, error);
    });
}

void VdirEventStore::report(const QString& path, const QString& problem)
{
    {
        std::lock_guard lock(reportMutex_);
        auto known = reported_.find(path);
        if (known != reported_.end() && *known == problem)
            return;
        reported_.insert(path, problem);
    }
    log(QStringLiteral("EventStore: Skipped ") + path + QStringLiteral(": ") + problem);
}

void VdirEventStore::forget(const QString& path)
{
    std::lock_guard lock(reportMutex_);
    reported_.remove(path);
}

CalendarRef VdirEventStore::calendarFor(const QString& id, const QString& path)
{
    const QString title = readSmallText(path + QStringLiteral("/displayname")).value_or(QString());
    const std::optional<QString> colorText = readSmallText(path + QStringLiteral("/color"));
    QColor color = defaultColor;
    if (colorText && !colorText->isEmpty()) {
        if (const auto parsed = colorFrom(*colorText)) {
            color = *parsed;
            forget(path + QStringLiteral("/color"));
        } else {
            report(path + QStringLiteral("/color"), QStringLiteral("not a colour \"%1\", default used").arg(*colorText));
        }
    }
    const Calendar wanted{id, title.isEmpty() ? id : title, color};
    std::lock_guard lock(calendarMutex_);
    // The same object while nothing changes, so views can keep comparing calendars.
    if (const auto known = calendars_.value(id);
        known && known->title == wanted.title && known->color == wanted.color)
        return known;
    auto calendar = std::make_shared<const Calendar>(wanted);
    calendars_.insert(id, calendar);
    return calendar;
}

QList<VdirEventStore::Folder> VdirEventStore::listFolders()
{
    const QString root = rootPath();
    Directory directory(root);
    if (!directory.handle)
        return {};
    QStringList names;
    while (const dirent* entry = ::readdir(directory.handle)) {
        if (entry->d_name[0] != '.')
            names.append(QFile::decodeName(entry->d_name));
    }
    names.sort();
    QList<Folder> folders;
    QSet<QString> seen{canonical(root)};
    for (const QString& name : names) {
        const QString path = root + QLatin1Char('/') + name;
        struct stat info {};
        if (::fstatat(dirfd(directory.handle), QFile::encodeName(name).constData(), &info, 0) != 0) {
            report(path, errorText(errno)); // a dangling link or a link loop
            continue;
        }
        if (!S_ISDIR(info.st_mode))
            continue;
        const QString real = canonical(path);
        if (seen.contains(real)) {
            report(path, QStringLiteral("the same folder as another calendar"));
            continue;
        }
        seen.insert(real);
        if (Directory probe(path); !probe.handle) {
            report(path, errorText(errno));
            continue;
        }
        forget(path);
        folders.append({name, path, calendarFor(name, path)});
    }
    return folders;
}

QList<CalendarRef> VdirEventStore::calendars(EntityType)
{
    QList<CalendarRef> list;
    for (const Folder& folder : listFolders())
        list.append(folder.calendar);
    return list;
}

void VdirEventStore::refresh(const Folder& folder)
{
    auto& files = index_->folders[folder.id];
    Directory directory(folder.path);
    if (!directory.handle) {
        report(folder.path, errorText(errno));
        files.clear();
        return;
    }
    QSet<QString> present;
    while (const dirent* entry = ::readdir(directory.handle)) {
        const QByteArray rawName(entry->d_name);
        if (rawName.startsWith('.') || !rawName.toLower().endsWith(".ics"))
            continue;
        const QString name = QFile::decodeName(rawName);
        const QString path = folder.path + QLatin1Char('/') + name;
        struct stat info {};
        if (::fstatat(dirfd(directory.handle), rawName.constData(), &info, 0) != 0) {
            report(path, errorText(errno));
            continue;
        }
        if (!S_ISREG(info.st_mode)) {
            report(path, QStringLiteral("not a regular file"));
            continue;
        }
        present.insert(name);
        const Stamp stamp = stampOf(info);
        auto known = files.find(name);
        if (known != files.end() && known->stamp == stamp)
            continue;
        Index::File file{stamp, nullptr};
        const auto bytes = readFile(dirfd(directory.handle), rawName, maxFileSize);
        if (const auto* problem = std::get_if<QString>(&bytes)) {
            report(path, *problem);
        } else {
            const QString fallbackId = folder.id + QLatin1Char('/') + name;
            auto parsed = IcalItemFile::parse(std::get<QByteArray>(bytes), fallbackId);
            if (!parsed.file) {
                report(path, parsed.error);
            } else {
                forget(path);
                for (const QString& warning : std::as_const(parsed.warnings))
                    log(QStringLiteral("EventStore: ") + path + QStringLiteral(": ") + warning);
                file.items = std::move(parsed.file);
            }
        }
        files.insert(name, file);
    }
    for (auto it = files.begin(); it != files.end();) {
        if (present.contains(it.key()))
            ++it;
        else
            it = files.erase(it);
    }
}

QList<EventRef> VdirEventStore::eventsMatching(const EventPredicate& predicate)
{
    QList<EventRef> found;
    if (!predicate.startDate.isValid() || !predicate.endDate.isValid() || predicate.calendars.isEmpty())
        return found;
    QHash<QString, CalendarRef> wanted;
    for (const auto& calendar : predicate.calendars) {
        if (calendar)
            wanted.insert(calendar->calendarIdentifier, calendar);
    }
    std::lock_guard lock(indexMutex_);
    index_->followLocalZone();
    for (const Folder& folder : listFolders()) {
        const CalendarRef calendar = wanted.value(folder.id);
        if (!calendar)
            continue;
        refresh(folder);
        const auto& files = index_->folders[folder.id];
        for (auto it = files.cbegin(); it != files.cend(); ++it) {
            if (!it->items || !it->items->hasEvents())
                continue;
            QStringList warnings;
            it->items->appendEvents(predicate.startDate, predicate.endDate, calendar, found, warnings);
            for (const QString& warning : std::as_const(warnings))
                log(QStringLiteral("EventStore: ") + folder.path + QLatin1Char('/') + it.key() + QStringLiteral(": ") + warning);
        }
    }
    return found;
}

std::optional<QList<ReminderRef>> VdirEventStore::readReminders(const ReminderPredicate& predicate)
{
    if (statusOf(rootPath()) != AuthorizationStatus::fullAccess)
        return std::nullopt;
    QSet<QString> wanted;
    if (predicate.calendars) {
        for (const auto& calendar : *predicate.calendars) {
            if (calendar)
                wanted.insert(calendar->calendarIdentifier);
        }
    }
    QList<ReminderRef> found;
    std::lock_guard lock(indexMutex_);
    index_->followLocalZone();
    for (const Folder& folder : listFolders()) {
        if (predicate.calendars && !wanted.contains(folder.id))
            continue;
        refresh(folder);
        for (const auto& file : std::as_const(index_->folders[folder.id])) {
            if (file.items)
                file.items->appendReminders(folder.calendar, found);
        }
    }
    return found;
}

void VdirEventStore::fetchReminders(const ReminderPredicate& predicate, RemindersCompletion completion)
{
    get<Scheduler>().background([self = shared_from_this(), predicate, completion] {
        completion(self->readReminders(predicate));
    });
}

} // namespace platform
