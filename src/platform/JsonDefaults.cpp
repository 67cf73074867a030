/*
 * Keeps preference values in one JSON file, where each entry is a one-key object whose tag names
 * the value's kind, and keeps memory and file in step both ways. A local change marks its key
 * pending and queues one write per event-loop turn. That write takes an advisory lock beside the
 * file and reads the file again. It adopts outside changes to keys that are not pending, overlays
 * only the pending keys and replaces the file through QSaveFile. A watcher on the file and its
 * folder calls reload, which adopts outside changes the same way.
 */
#include "platform/JsonDefaults.h"

#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/PosixPaths.h"
#include "platform/Scheduler.h"
#include "platform/Time.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QSaveFile>

#include <cerrno>
#include <cmath>
#include <system_error>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace platform {

namespace {

// These tags are the file's vocabulary; renaming one makes existing files' entries undecodable.
const QString kNumber = QStringLiteral("number");
const QString kBool = QStringLiteral("bool");
const QString kText = QStringLiteral("text");
const QString kList = QStringLiteral("list");
const QString kData = QStringLiteral("data");
const QString kDate = QStringLiteral("date");

// Used for numbers and list elements. A value that is neither double nor bool is written through
// toString, so an int list element becomes text and decodes back as a string.
QJsonValue scalarToJson(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Double: {
        const double d = value.toDouble();
        // JSON has no NaN or infinity; keep the key readable rather than lose the file.
        return std::isfinite(d) ? QJsonValue(d) : QJsonValue(QJsonValue::Null);
    }
    case QMetaType::Bool:
        return value.toBool();
    default:
        return value.toString();
    }
}

} // namespace

QJsonObject JsonDefaults::encodeValue(const QVariant& value)
{
    // Only these six kinds get a tag; any other type, ints included, encodes as an empty object,
    // which decodeValue turns into an invalid value.
    switch (value.typeId()) {
    case QMetaType::Double:
        return {{kNumber, scalarToJson(value)}};
    case QMetaType::Bool:
        return {{kBool, value.toBool()}};
    case QMetaType::QString:
        return {{kText, value.toString()}};
    case QMetaType::QByteArray:
        return {{kData, QString::fromLatin1(value.toByteArray().toBase64())}};
    case QMetaType::QDateTime:
        return {{kDate, secondsSinceReferenceDate(value.toDateTime())}};
    case QMetaType::QVariantList: {
        QJsonArray array;
        for (const QVariant& element : value.toList())
            array.append(scalarToJson(element));
        return {{kList, array}};
    }
    default:
        return {};
    }
}

QVariant JsonDefaults::decodeValue(const QJsonValue& entry)
{
    // Accepts only an object with exactly one key whose tag matches its payload's JSON type;
    // {"bool": 1} or {"number": 1, "bool": true} both yield an invalid value.
    if (!entry.isObject())
        return {};
    const QJsonObject object = entry.toObject();
    if (object.size() != 1)
        return {};
    const QString tag = object.begin().key();
    const QJsonValue payload = object.begin().value();
    if (tag == kNumber && payload.isDouble())
        return payload.toDouble();
    if (tag == kBool && payload.isBool())
        return payload.toBool();
    if (tag == kText && payload.isString())
        return payload.toString();
    if (tag == kDate && payload.isDouble()) {
        // Beyond some hundred thousand years a date no longer fits in
        // milliseconds and would come back as another one.
        constexpr double kMaxDateSeconds = 1e13;
        const double seconds = payload.toDouble();
        // The negated form also rejects NaN, which fails every comparison.
        if (!(std::abs(seconds) <= kMaxDateSeconds))
            return {};
        return dateFromReferenceSeconds(seconds);
    }
    if (tag == kData && payload.isString()) {
        // Without AbortOnBase64DecodingErrors, malformed text would decode partially instead of
        // failing.
        const auto result = QByteArray::fromBase64Encoding(payload.toString().toLatin1(),
            QByteArray::AbortOnBase64DecodingErrors);
        if (result)
            return *result;
        return {};
    }
    if (tag == kList && payload.isArray()) {
        QVariantList list;
        for (const QJsonValue& element : payload.toArray()) {
            // One element of any other kind (null, object, nested array) rejects the whole list.
            if (element.isDouble())
                list.append(element.toDouble());
            else if (element.isBool())
                list.append(element.toBool());
            else if (element.isString())
                list.append(element.toString());
            else
                return {};
        }
        return list;
    }
    return {};
}

JsonDefaults::Parsed JsonDefaults::parse(const QByteArray& bytes)
{
    Parsed parsed;
    QJsonParseError error{};
    const QJsonDocument json = QJsonDocument::fromJson(bytes, &error);
    // A syntax error or a root that is not an object leaves root absent with the error text.
    // Otherwise every key lands in exactly one of values and unreadable.
    if (error.error != QJsonParseError::NoError) {
        parsed.error = error.errorString();
        return parsed;
    }
    if (!json.isObject()) {
        parsed.error = QStringLiteral("not a JSON object");
        return parsed;
    }
    parsed.root = json.object();
    for (auto it = parsed.root->begin(); it != parsed.root->end(); ++it) {
        const QVariant value = decodeValue(it.value());
        // An undecodable entry does not spoil the document: its key stays in root, which write
        // keeps, and is only listed in unreadable.
        if (value.isValid())
            parsed.values.insert(it.key(), value);
        else
            parsed.unreadable.append(it.key());
    }
    return parsed;
}

JsonDefaults::JsonDefaults(QString path, Scheduler& scheduler, QObject* parent)
    : Defaults(parent), path_(std::move(path)), scheduler_(scheduler)
{
    // load runs before watch, so when load moves an unusable file aside, the watcher is set up for
    // the path as it then stands.
    load();
    watch();
    // The quit hook writes pending keys while the application still runs; the destructor's flush
    // then finds nothing pending and returns at once.
    if (auto* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, [this]() { flush(); });
}

JsonDefaults::~JsonDefaults()
{
    flush();
}

QString JsonDefaults::standardPath()
{
    return configHome() + QStringLiteral("/zorim/defaults.json");
}

JsonDefaults::Document JsonDefaults::read() const
{
    using Status = posix::SmallFile::Status;
    const posix::SmallFile file = posix::readSmallFile(QFile::encodeName(path_), kMaxFileBytes);
    Document document;
    // unreadable means nothing is known of the content, so the file must not be touched; unusable
    // means something is there that can never be read as defaults, and load and write move it
    // aside.
    switch (file.status) {
    case Status::missing:
        return document;
    case Status::failed:
        // A folder in the file's place cannot hold it; the write will say so.
        if (file.reason == QString::fromStdString(std::generic_category().message(ENOTDIR)))
            return document;
        document.state = Document::State::unreadable;
        document.reason = file.reason;
        return document;
    case Status::notRegular:
        document.state = Document::State::unusable;
        document.reason = file.reason + QStringLiteral(", not a file");
        return document;
    case Status::tooLarge:
        document.state = Document::State::unusable;
        document.reason = file.reason;
        return document;
    case Status::ok:
        break;
    }
    Parsed parsed = parse(file.data);
    if (!parsed.root) {
        document.state = Document::State::unusable;
        document.reason = parsed.error;
        return document;
    }
    document.state = Document::State::ok;
    document.root = std::move(*parsed.root);
    document.values = std::move(parsed.values);
    document.unreadable = std::move(parsed.unreadable);
    return document;
}

void JsonDefaults::load()
{
    const Document document = read();
    switch (document.state) {
    case Document::State::missing:
        // A missing file leaves the store empty; the first write creates the file.
        return;
    case Document::State::unusable:
        moveAside(document.reason);
        return;
    case Document::State::unreadable:
        // Writing would replace a file nobody has seen.
        writable_ = false;
        log(QStringLiteral("Defaults: Could not read %1 (%2); started empty and changes will not be saved")
                .arg(path_, document.reason));
        return;
    case Document::State::ok:
        break;
    }
    for (const QString& key : document.unreadable)
        log(QStringLiteral("Defaults: Ignoring unreadable value for %1 in %2").arg(key, path_));
    // document is const, so the values are copied before being moved into replaceAll.
    QHash<QString, QVariant> loaded = document.values;
    replaceAll(std::move(loaded));
}

bool JsonDefaults::moveAside(const QString& reason)
{
    // Returns whether the file got out of the way. On failure writing is switched off for the rest
    // of the session, since any later write would overwrite the file.
    if (const std::optional<QByteArray> aside = posix::moveAside(QFile::encodeName(path_))) {
        log(QStringLiteral("Defaults: Could not read %1 (%2); moved it aside to %3 and started empty")
                .arg(path_, reason, QFile::decodeName(*aside)));
        return true;
    }
    writable_ = false;
    log(QStringLiteral("Defaults: Could not read %1 (%2) nor move it aside; changes will not be saved").arg(path_, reason));
    return false;
}

void JsonDefaults::adopt(const Document& document)
{
    // An entry this build cannot read is left to whoever wrote it.
    for (auto it = document.values.begin(); it != document.values.end(); ++it) {
        // Only keys not pending here and whose value differs are taken, so an unchanged key causes
        // no notification.
        if (!pending_.contains(it.key()) && object(it.key()) != it.value())
            takeExternal(it.key(), it.value());
    }
    // A key is cleared only when root lacks it, not just values, so a key whose entry cannot be
    // decoded keeps its value in memory.
    for (const QString& key : keys()) {
        if (!document.root.contains(key) && !pending_.contains(key))
            takeExternal(key, {});
    }
}

void JsonDefaults::reload()
{
    // watch runs first because an atomic replace or a delete removes the file from the watcher;
    // re-adding it keeps later changes coming.
    watch();
    const Document document = read();
    if (document.state == Document::State::ok) {
        adopt(document);
    } else if (document.state != Document::State::missing) {
        // Perhaps half written by an editor; the next write keeps it aside.
        log(QStringLiteral("Defaults: Could not read %1 (%2); kept the values in memory").arg(path_, document.reason));
    }
}

// Atomic replacements by editors and other processes put a new file in the
// folder, so the folder is watched as well as the file.
void JsonDefaults::watch()
{
    if (!watcher_) {
        watcher_ = new QFileSystemWatcher(this);
        connect(watcher_, &QFileSystemWatcher::fileChanged, this, &JsonDefaults::reload);
        connect(watcher_, &QFileSystemWatcher::directoryChanged, this, &JsonDefaults::reload);
    }
    const QString folder = QFileInfo(path_).absolutePath();
    // Paths are added only when they exist; a file missing now is added by a later watch after the
    // folder changes or after a write.
    if (!watcher_->directories().contains(folder) && QFileInfo(folder).isDir())
        watcher_->addPath(folder);
    if (!watcher_->files().contains(path_) && QFileInfo(path_).isFile())
        watcher_->addPath(path_);
}

void JsonDefaults::didChange(const QString& key)
{
    // Changes made in one turn share one queued write, and pending_ collects their keys.
    pending_.insert(key);
    if (!flushQueued_)
        queueFlush(0);
}

void JsonDefaults::queueFlush(double delay)
{
    // The flag is cleared just before writing, so a change made after that queues a new write. The
    // QPointer keeps a run scheduled after destruction from touching the object.
    flushQueued_ = true;
    QPointer<JsonDefaults> self(this);
    const auto run = [self]() {
        if (self) {
            self->flushQueued_ = false;
            self->write(true);
        }
    };
    // A positive delay is used only for lock retries; delay 0 runs on a later turn of the loop.
    if (delay > 0)
        scheduler_.after(delay, run);
    else
        scheduler_.async(run);
}

bool JsonDefaults::flush()
{
    // Without retries, a held lock delays nothing: the write is logged and goes ahead at once.
    return write(false);
}

namespace {

// Another process of ours merging into the same file holds it briefly; the
// lock file beside it keeps two merges from crossing.
class FileLock {
public:
    explicit FileLock(const QString& path)
        : fd_(::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600))
    {
        if (fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) != 0)
            busy_ = errno == EWOULDBLOCK;
    }
    ~FileLock()
    {
        // Closing the descriptor also releases the flock.
        if (fd_ >= 0)
            ::close(fd_);
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    bool busy() const { return busy_; }

private:
    int fd_;
    bool busy_ = false;
};

// With the test ++lockTries_ < kLockTries, a busy lock is retried at most 39 times, 0.05 s apart,
// just under two seconds in all, before writing anyway.
constexpr double kLockRetry = 0.05;
constexpr int kLockTries = 40;

} // namespace

bool JsonDefaults::write(bool mayRetry)
{
    // Nothing pending counts as success, and a read-only session fails only when there is
    // something to write.
    if (pending_.isEmpty())
        return true;
    if (!writable_)
        return false;

    const QString folder = QFileInfo(path_).absolutePath();
    if (!QDir().mkpath(folder)) {
        log(QStringLiteral("Defaults: Could not save %1: cannot create folder %2").arg(path_, folder));
        return false;
    }
    const FileLock lock(path_ + QStringLiteral(".lock"));
    if (lock.busy()) {
        if (mayRetry && ++lockTries_ < kLockTries) {
            queueFlush(kLockRetry);
            return false;
        }
        log(QStringLiteral("Defaults: %1 stayed locked by another process; saved without waiting").arg(path_));
    }
    // The counter restarts for the next write once this one proceeds, whether the lock was taken
    // or given up on.
    lockTries_ = 0;

    // The file is read again under the lock, so a merge by another process that holds the lock has
    // finished first.
    const Document current = read();
    QJsonObject root;
    switch (current.state) {
    case Document::State::ok:
        // Starting from the file's own JSON keeps undecodable entries and keys changed elsewhere
        // as they stand; adopt brings memory in line for keys not pending.
        root = current.root;
        adopt(current);
        break;
    case Document::State::unreadable:
        // The pending keys remain, so the next change or flush tries again.
        log(QStringLiteral("Defaults: Could not save %1: it cannot be read (%2)").arg(path_, current.reason));
        return false;
    case Document::State::unusable:
        if (!moveAside(current.reason))
            return false;
        [[fallthrough]];
    case Document::State::missing: {
        // With no usable file, every value in memory is written, not only pending ones, so the new
        // file is complete.
        const auto& all = values();
        for (auto it = all.begin(); it != all.end(); ++it)
            root.insert(it.key(), encodeValue(it.value()));
        break;
    }
    }
    // Pending keys win over the file: a value that is set is encoded, and a key no longer set is
    // removed.
    for (const QString& key : std::as_const(pending_)) {
        const QVariant value = object(key);
        if (value.isValid())
            root.insert(key, encodeValue(value));
        else
            root.remove(key);
    }

    // QSaveFile writes to a temporary file and renames it on commit, so a failed write leaves the
    // old file whole.
    QSaveFile file(path_);
    QString error;
    if (!file.open(QIODevice::WriteOnly))
        error = file.errorString();
    else if (file.write(QJsonDocument(root).toJson(QJsonDocument::Indented)) < 0 || !file.commit())
        error = file.errorString();
    if (!error.isEmpty()) {
        log(QStringLiteral("Defaults: Could not save %1: %2").arg(path_, error));
        return false;
    }
    // pending_ is cleared only after a successful commit, so any failure above keeps the keys for
    // the next attempt.
    pending_.clear();
    ++writeCount_;
    // The rename replaced the watched file, so it is watched again; the reload it triggers finds
    // only equal values and notifies nothing.
    watch();
    return true;
}

} // namespace platform
