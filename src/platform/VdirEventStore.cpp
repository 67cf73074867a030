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

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <future>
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
        std::shared_ptr<const IcalItemFile> items; // none when the file was left out
    };
    QHash<QString, QHash<QString, File>> folders; // folder id -> file name -> file
    // Files that one query is reading now; others wait for its result.
    struct Pending {
        Stamp stamp;
        quint64 id = 0;
        std::shared_future<std::shared_ptr<const IcalItemFile>> result;
    };
    QHash<QString, Pending> pending; // path -> reading
    quint64 nextPending = 0;
    QByteArray zone;
    quint64 generation = 0;

    // Floating and date-only times were turned into instants in the local zone.
    void followLocalZone()
    {
        const QByteArray now = qgetenv("TZ") + '|' + QTimeZone::systemTimeZoneId();
        if (now != zone) {
            folders.clear();
            pending.clear();
            zone = now;
            ++generation;
        }
    }
};

VdirEventStore::VdirEventStore(QString root) : root_(std::move(root)), index_(std::make_unique<Index>()) {}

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

std::shared_ptr<const IcalItemFile> VdirEventStore::read(int directory, const QByteArray& rawName,
    const QString& path, const QString& fallbackId)
{
    const auto bytes = readFile(directory, rawName, maxFileSize);
    if (const auto* problem = std::get_if<QString>(&bytes)) {
        report(path, *problem);
        return nullptr;
    }
    auto parsed = IcalItemFile::parse(std::get<QByteArray>(bytes), fallbackId);
    if (!parsed.file) {
        report(path, parsed.error);
        return nullptr;
    }
    forget(path);
    for (const QString& warning : std::as_const(parsed.warnings))
        log(QStringLiteral("EventStore: ") + path + QStringLiteral(": ") + warning);
    return std::shared_ptr<const IcalItemFile>(std::move(parsed.file));
}

QList<VdirEventStore::Item> VdirEventStore::itemsOf(const Folder& folder)
{
    Directory directory(folder.path);
    if (!directory.handle) {
        report(folder.path, errorText(errno));
        {
            std::lock_guard lock(overlapMutex_);
            overlaps_.remove(folder.id);
        }
        std::lock_guard lock(indexMutex_);
        index_->folders.remove(folder.id);
        return {};
    }
    struct Entry {
        QByteArray rawName;
        QString name;
        QString path;
        Stamp stamp;
        std::shared_ptr<const IcalItemFile> items;
        std::optional<std::promise<std::shared_ptr<const IcalItemFile>>> reading; // this query reads it
        quint64 pendingId = 0;
        std::shared_future<std::shared_ptr<const IcalItemFile>> waiting; // another query reads it
    };
    std::vector<Entry> entries;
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
        entries.push_back({rawName, name, path, stampOf(info), nullptr, std::nullopt, 0, {}});
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });

    quint64 generation = 0;
    {
        std::lock_guard lock(indexMutex_);
        generation = index_->generation;
        auto& files = index_->folders[folder.id];
        QSet<QString> present;
        for (Entry& entry : entries) {
            present.insert(entry.name);
            const auto known = files.constFind(entry.name);
            if (known != files.cend() && known->stamp == entry.stamp) {
                entry.items = known->items;
                continue;
            }
            const auto pending = index_->pending.constFind(entry.path);
            if (pending != index_->pending.cend() && pending->stamp == entry.stamp) {
                entry.waiting = pending->result;
                continue;
            }
            entry.reading.emplace();
            entry.pendingId = ++index_->nextPending;
            index_->pending.insert(entry.path, {entry.stamp, entry.pendingId, entry.reading->get_future().share()});
        }
        for (auto it = files.begin(); it != files.end();)
            it = present.contains(it.key()) ? std::next(it) : files.erase(it);
    }
    // Every file this query reads is read before it waits for any other
    // query's file, so two queries never wait for each other.
    for (Entry& entry : entries) {
        if (!entry.reading)
            continue;
        entry.items = read(dirfd(directory.handle), entry.rawName, entry.path, folder.id + QLatin1Char('/') + entry.name);
        entry.reading->set_value(entry.items);
        std::lock_guard lock(indexMutex_);
        if (index_->generation == generation)
            index_->folders[folder.id].insert(entry.name, {entry.stamp, entry.items});
        const auto pending = index_->pending.constFind(entry.path);
        if (pending != index_->pending.cend() && pending->id == entry.pendingId)
            index_->pending.erase(pending);
    }
    QList<Item> items;
    for (Entry& entry : entries) {
        if (entry.waiting.valid())
            entry.items = entry.waiting.get();
        if (entry.items)
            items.append({entry.path, entry.items, nullptr});
    }
    leaveOutOlderCopies(folder, items);
    return items;
}

namespace {

// "older copy of 1 event left out, the newer one is in <path>".
QString newerElsewhereLine(const IcalItemFile::Overlap::Loss& loss, const QString& newer)
{
    QStringList what;
    if (loss.events > 0)
        what << (loss.events == 1 ? QStringLiteral("1 event") : QStringLiteral("%1 events").arg(loss.events));
    if (loss.todos > 0)
        what << (loss.todos == 1 ? QStringLiteral("1 to-do") : QStringLiteral("%1 to-dos").arg(loss.todos));
    const bool one = loss.events + loss.todos == 1;
    return (one ? QStringLiteral("older copy of ") : QStringLiteral("older copies of ")) + what.join(QStringLiteral(" and "))
        + (one ? QStringLiteral(" left out, the newer one is in ") : QStringLiteral(" left out, the newer ones are in "))
        + newer;
}

} // namespace

void VdirEventStore::leaveOutOlderCopies(const Folder& folder, QList<Item>& items)
{
    std::lock_guard lock(overlapMutex_);
    if (items.size() < 2) {
        overlaps_.remove(folder.id);
        return;
    }
    Overlap& known = overlaps_[folder.id];
    const bool same = std::equal(known.files.cbegin(), known.files.cend(), items.cbegin(), items.cend(),
        [](const auto& file, const Item& item) { return file == item.items; });
    if (!same) {
        std::vector<const IcalItemFile*> files;
        Overlap next;
        for (const Item& item : std::as_const(items)) {
            files.push_back(item.items.get());
            next.files.push_back(item.items);
        }
        IcalItemFile::Overlap found = IcalItemFile::overlapOf(files);
        next.leftOut = std::move(found.leftOut);
        for (const auto& loss : found.losses) {
            const Item& item = items[static_cast<qsizetype>(loss.file)];
            const Item& newer = items[static_cast<qsizetype>(loss.newer)];
            Overlap::Said said{item.items.get(), newer.items.get(), newerElsewhereLine(loss, newer.path)};
            // Files that did not change were said already.
            if (std::find(known.said.cbegin(), known.said.cend(), said) == known.said.cend())
                log(QStringLiteral("EventStore: ") + item.path + QStringLiteral(": ") + said.line);
            next.said.push_back(std::move(said));
        }
        known = std::move(next);
    }
    for (qsizetype i = 0; i < items.size(); ++i)
        items[i].leftOut = known.leftOut[static_cast<size_t>(i)];
}

void VdirEventStore::reportLimit(std::atomic<bool>& reported, bool reached, const QString& line)
{
    if (!reached)
        reported = false;
    else if (!reported.exchange(true))
        log(line);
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
    {
        std::lock_guard lock(indexMutex_);
        index_->followLocalZone();
    }
    QList<std::pair<CalendarRef, Item>> files;
    for (const Folder& folder : listFolders()) {
        if (const CalendarRef calendar = wanted.value(folder.id)) {
            for (const Item& item : itemsOf(folder))
                files.append({calendar, item});
        }
    }
    IcalItemFile::QueryBudget budget;
    const int most = budget.occurrences;
    for (const auto& [calendar, item] : std::as_const(files))
        item.items->appendSingleEvents(predicate.startDate, predicate.endDate, calendar, found, budget, item.leftOut.get());
    for (const auto& [calendar, item] : std::as_const(files)) {
        QStringList warnings;
        item.items->appendRepeatingEvents(
            predicate.startDate, predicate.endDate, calendar, found, warnings, budget, item.leftOut.get());
        for (const QString& warning : std::as_const(warnings))
            log(QStringLiteral("EventStore: ") + item.path + QStringLiteral(": ") + warning);
    }
    reportLimit(reportedFull_, budget.full,
        QStringLiteral("EventStore: more than %1 events in one query, the rest left out").arg(most));
    reportLimit(reportedOutOfSteps_, budget.outOfSteps,
        QStringLiteral("EventStore: too many repeating events in one query, some cut short"));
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
    {
        std::lock_guard lock(indexMutex_);
        index_->followLocalZone();
    }
    QList<ReminderRef> found;
    for (const Folder& folder : listFolders()) {
        if (predicate.calendars && !wanted.contains(folder.id))
            continue;
        for (const Item& item : itemsOf(folder))
            item.items->appendReminders(folder.calendar, found, item.leftOut.get());
    }
    return found;
}

void VdirEventStore::fetchReminders(const ReminderPredicate& predicate, RemindersCompletion completion)
{
    get<Scheduler>().background(
        [self = std::static_pointer_cast<VdirEventStore>(shared_from_this()), predicate, completion] {
            completion(self->readReminders(predicate), true);
        });
}

} // namespace platform
