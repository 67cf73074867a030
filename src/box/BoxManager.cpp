#include "box/BoxManager.h"

#include "box/BoxListing.h"
#include "box/BoxNames.h"
#include "box/CopyJob.h"
#include "box/PasteboardPoll.h"
#include "platform/Defaults.h"
#include "platform/FileOperations.h"
#include "platform/ImageCodec.h"
#include "platform/Log.h"
#include "platform/Pasteboard.h"
#include "platform/Paths.h"
#include "platform/Platform.h"
#include "platform/PosixPaths.h"
#include "platform/Trash.h"
#include "platform/UndoManager.h"
#include "platform/UserDirs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <map>
#include <mutex>


namespace {

const QString kBoxFolderName = QStringLiteral("ZORIM Box");
const QString kRetentionKey = QStringLiteral("kBoxRetentionHours");
constexpr double kDefaultRetentionHours = 8;
constexpr double kPollInterval = 0.5;
constexpr double kCleanupInterval = 600;
constexpr double kJpegQuality = 0.6;

platform::Scheduler& scheduler()
{
    return platform::get<platform::Scheduler>();
}

platform::FileOperations& fileOperations()
{
    return platform::get<platform::FileOperations>();
}

qint64 currentSeconds()
{
    return scheduler().now().toSecsSinceEpoch();
}

QByteArray withoutTrailingSlashes(QByteArray path)
{
    while (path.size() > 1 && path.endsWith('/'))
        path.chop(1);
    return path;
}

// Whether the path names an entry directly inside the folder, by the
// folder's identity rather than its spelling.
bool liesIn(const QByteArray& path, const QByteArray& folder, const platform::FileOperations& files)
{
    return path == folder + '/' + platform::posix::nameOf(path)
        || files.isSameEntry(platform::posix::parentOf(path), folder);
}

// A folder that holds the box would be copied into itself without end. A link
// is copied as a link, so only a real folder can do that.
bool holdsBox(const QByteArray& source, const QString& box)
{
    const QFileInfo info(QFile::decodeName(source));
    if (info.isSymLink() || !info.isDir())
        return false;
    const QString from = info.canonicalFilePath();
    const QString to = QFileInfo(box).canonicalFilePath();
    if (from.isEmpty() || to.isEmpty())
        return false;
    return to == from || to.startsWith(from.endsWith(QLatin1Char('/')) ? from : from + QLatin1Char('/'));
}

// The box folder, made again when someone removed it while the panel runs.
void ensureFolder(platform::FileOperations& files, const QString& folder)
{
    if (!files.exists(folder))
        files.makeFolder(folder);
}

// A new file in the folder under the name, or its first free numbered form.
boxnames::Placement writeUnique(
    platform::FileOperations& files, const QString& folder, const QString& name, const QByteArray& data)
{
    ensureFolder(files, folder);
    return boxnames::placeUnique(folder, name, [&](const QString& path) { return files.writeNew(path, data); });
}

const QString kCopyFailure = QStringLiteral("Error copying file to box: ");

} // namespace

// The names the drops under way will take, so a drop that lands first takes
// the stamped name when an earlier one still copies a file of the same name:
// names follow the order of the drops, however long each copy takes.
struct BoxManager::NameOrder {
    std::mutex mutex;
    std::multimap<QByteArray, quint64> held; // name, and the ticket of the file that will take it
    quint64 nextTicket = 0;

    quint64 reserve(const QByteArray& name)
    {
        std::lock_guard lock(mutex);
        held.emplace(name, nextTicket);
        return nextTicket++;
    }
    bool heldBefore(const QByteArray& name, quint64 ticket)
    {
        std::lock_guard lock(mutex);
        const auto [from, to] = held.equal_range(name);
        return std::any_of(from, to, [&](const auto& entry) { return entry.second < ticket; });
    }
    void release(const QByteArray& name, quint64 ticket)
    {
        std::lock_guard lock(mutex);
        const auto [from, to] = held.equal_range(name);
        for (auto it = from; it != to; ++it) {
            if (it->second == ticket) {
                held.erase(it);
                return;
            }
        }
    }
};

namespace {

// Copies one dropped item into the box: made whole under a hidden name, then
// given its own name, or when that is taken (or an earlier drop will take
// it) the stamped name, then a numbered one; nothing is ever replaced.
CopyJob::Outcome copyIntoBox(const QByteArray& source, const QString& box, platform::Scheduler& clock,
    platform::FileOperations& files, const std::shared_ptr<platform::CopyWatch>& watch,
    const std::function<bool()>& mayPlace, bool earlierDropTakesName)
{
    const QByteArray name = platform::posix::nameOf(source);
    const QByteArray folder = QFile::encodeName(box);
    // A file of the box itself, by whatever path (a row let go over the box
    // again), is there already, or has gone: either way it counts as added.
    if (liesIn(source, folder, files))
        return {};
    // Made first, so that a folder that would hold it is known as one.
    ensureFolder(files, box);
    if (holdsBox(source, box))
        return {false, platform::FileError{ELOOP, QStringLiteral("The folder holds the box itself (%1)").arg(QFile::decodeName(source))}};
    platform::Staging staged = files.stageCopy(source, box, watch);
    if (staged.error)
        return {false, staged.error};
    if (!mayPlace())
        return {};
    const auto place = [&](const QByteArray& path) {
        platform::FileResult result = staged.copy->place(path);
        // The folder went while the copy was made: it comes back for the copy.
        if (result && result->code == ENOENT && !files.exists(box)) {
            files.makeFolder(box);
            result = staged.copy->place(path);
        }
        return result;
    };
    // A name like the box's own temporary ones would be hidden, and swept.
    const bool ownTaken = earlierDropTakesName || platform::isTemporaryName(name);
    const platform::FileResult error = boxnames::placeFree(folder, name, clock.now().toSecsSinceEpoch(), place, ownTaken).error;
    return {!error, error};
}

} // namespace

BoxManager::BoxManager() : nameOrder_(std::make_shared<NameOrder>())
{
    setupBoxDirectory();
    sweepLeftovers();
    startClipboardMonitor();
    startRetentionMonitor();
}

BoxManager::~BoxManager()
{
    poll_.reset();
    cleanupTimer_.cancel();
    // A copy under way stops and leaves nothing in the box; the files not
    // begun say so.
    for (const std::shared_ptr<CopyJob>& copy : std::as_const(copies_))
        copy->stop();
}

void BoxManager::setClipboardContent(const QString& value)
{
    clipboardContent_ = value;
    hasClipboardText_ = true;
    Q_EMIT clipboardContentChanged();
    Q_EMIT changed();
}

void BoxManager::showClipboardNotice(const QString& notice)
{
    clipboardContent_ = notice;
    hasClipboardText_ = false;
    Q_EMIT clipboardContentChanged();
    Q_EMIT changed();
}

void BoxManager::setDroppedFiles(const QList<BoxItem>& value)
{
    droppedFiles_ = value;
    Q_EMIT droppedFilesChanged();
    Q_EMIT changed();
}

void BoxManager::setIsEditingClipboard(bool value)
{
    isEditingClipboard_ = value;
    Q_EMIT isEditingClipboardChanged();
    Q_EMIT changed();
}

QString BoxManager::boxDirectory() const
{
    return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation) + QLatin1Char('/') + kBoxFolderName;
}

void BoxManager::sweepLeftovers()
{
    // Copies cut short when the application was killed left their hidden
    // folders, in the box and in Downloads (where saved files are made the
    // same way); one of hundreds of megabytes takes a while to go, and the
    // folders may lie on a share.
    scheduler().detached([files = platform::shared<platform::FileOperations>(), box = boxDirectory(),
                             downloads = platform::downloadsFolder()] {
        files->sweepLeftovers(box);
        if (downloads)
            files->sweepLeftovers(*downloads);
    });
}

void BoxManager::setupBoxDirectory()
{
    ensureFolder(fileOperations(), boxDirectory());
    loadBoxContent();
}

void BoxManager::loadBoxContent()
{
    boxlisting::Listing listing = boxlisting::list(boxDirectory(), fileOperations());
    if (listing.error) {
        platform::log(QStringLiteral("Error loading box content: ") + listing.error->description);
        return;
    }
    publish(std::move(listing.items));
}

void BoxManager::publish(QList<BoxItem> items)
{
    scheduler().async([self = QPointer<BoxManager>(this), items = std::move(items)] {
        if (self)
            self->setDroppedFiles(items);
    });
}

void BoxManager::startClipboardMonitor()
{
    poll_ = std::make_unique<PasteboardPoll>(platform::shared<platform::Pasteboard>(), kPollInterval, [this] {
        checkClipboard();
        return platform::get<platform::Pasteboard>().changeCount() == lastChangeCount_;
    });
}

void BoxManager::startRetentionMonitor()
{
    cleanupOldFiles();
    cleanupTimer_ = scheduler().every(kCleanupInterval, [self = QPointer<BoxManager>(this)] {
        if (self)
            self->cleanupOldFiles();
    });
}

void BoxManager::cleanupOldFiles()
{
    double hours = platform::get<platform::Defaults>().number(kRetentionKey).value_or(0);
    if (!(hours > 0))
        hours = kDefaultRetentionHours;
    const double maxAge = hours * 3600;
    const QDateTime now = scheduler().now();

    const platform::FileListing listing = fileOperations().list(boxDirectory());
    if (listing.error) {
        platform::log(QStringLiteral("Error during auto-cleanup: ") + listing.error->description);
        return;
    }
    auto& trash = platform::get<platform::Trash>();
    // What stays is the folder as a fresh listing would show it; reading ten
    // thousand entries twice per pass is what made a pass slow.
    QList<platform::FileEntry> remaining;
    remaining.reserve(listing.entries.size());
    for (const platform::FileEntry& entry : listing.entries) {
        const double age = entry.created ? platform::secondsBetween(*entry.created, now) : 0;
        if (!entry.created || !(age > maxAge)) {
            remaining.append(entry);
            continue;
        }
        if (const std::optional<QString> error = trash.moveToTrash(entry.rawPath)) {
            platform::log(QStringLiteral("Error during auto-cleanup: ") + *error);
            remaining.append(entry);
            continue;
        }
        platform::log(QStringLiteral("Box Auto-Clear: Removed %1 (Age: %2h)")
                          .arg(entry.name, platform::numberText(age / 3600)));
    }
    publish(boxlisting::items(remaining));
}

void BoxManager::checkClipboard()
{
    auto& pasteboard = platform::get<platform::Pasteboard>();
    if (pasteboard.changeCount() == lastChangeCount_)
        return;
    // The owner has not answered yet; the next tick takes the change.
    if (pasteboard.isReading())
        return;
    lastChangeCount_ = pasteboard.changeCount();
    // A password manager's copy is nobody's business but the user's.
    if (pasteboard.isConcealed())
        return;
    QPointer<BoxManager> self(this);
    if (std::optional<QImage> image = pasteboard.image()) {
        scheduler().async([self, image = std::move(*image)] {
            if (self)
                self->saveClipboardImage(image);
        });
        return;
    }
    if (std::optional<QString> text = pasteboard.string()) {
        scheduler().async([self, text = std::move(*text)] {
            if (self)
                self->setClipboardContent(text);
        });
    } else if (pasteboard.isTextTooLarge()) {
        scheduler().async([self] {
            if (self)
                self->showClipboardNotice(kTextTooLarge);
        });
    }
}

void BoxManager::addFiles(const QList<QUrl>& urls)
{
    if (urls.isEmpty())
        return;
    QList<QByteArray> sources;
    QList<quint64> tickets;
    for (const QUrl& url : urls) {
        if (!url.isLocalFile()) {
            platform::log(kCopyFailure + QStringLiteral("Not a local file (%1)").arg(url.toDisplayString()));
            continue;
        }
        // The name's own bytes: a name that is not UTF-8 must not turn into another.
        const QByteArray source = withoutTrailingSlashes(platform::localPath(url));
        const QByteArray name = platform::posix::nameOf(source);
        if (name.isEmpty() || name == "." || name == "..") {
            platform::log(kCopyFailure + QStringLiteral("No usable file name (%1)").arg(url.toDisplayString()));
            continue;
        }
        tickets << nameOrder_->reserve(name);
        sources << source;
    }
    if (sources.isEmpty()) {
        loadBoxContent();
        return;
    }
    std::shared_ptr<platform::Scheduler> clock = platform::shared<platform::Scheduler>();
    std::shared_ptr<platform::FileOperations> files = platform::shared<platform::FileOperations>();
    const QString box = boxDirectory();
    QPointer<BoxManager> self(this);
    auto job = std::make_shared<std::weak_ptr<CopyJob>>();
    CopyJob::Hooks hooks;
    hooks.failure = kCopyFailure;
    hooks.copy = [box, clock, files, order = nameOrder_, tickets](qsizetype index, const QByteArray& source,
                     const std::shared_ptr<platform::CopyWatch>& watch, const std::function<bool()>& mayPlace) {
        const bool earlier = order->heldBefore(platform::posix::nameOf(source), tickets[index]);
        return copyIntoBox(source, box, *clock, *files, watch, mayPlace, earlier);
    };
    hooks.ended = [order = nameOrder_, sources, tickets](qsizetype index) {
        order->release(platform::posix::nameOf(sources[index]), tickets[index]);
    };
    // Each file shows once it is whole; listings asked for meanwhile come as one.
    hooks.placed = [self] {
        if (self)
            self->askListing();
    };
    hooks.finished = [self, job] {
        if (!self)
            return;
        self->copies_.removeIf([&](const std::shared_ptr<CopyJob>& copy) { return copy == job->lock(); });
        self->askListing();
    };
    copies_.append(CopyJob::start(std::move(sources), box, std::move(hooks)));
    *job = copies_.last();
}

void BoxManager::askListing()
{
    if (listingAsked_)
        return;
    listingAsked_ = true;
    scheduler().async([self = QPointer<BoxManager>(this)] {
        if (!self)
            return;
        self->listingAsked_ = false;
        self->loadBoxContent();
    });
}

void BoxManager::addText(const QString& text)
{
    const QString name = boxnames::noteName(text, currentSeconds());
    const auto placed = writeUnique(fileOperations(), boxDirectory(), name, text.toUtf8());
    if (placed.error) {
        platform::log(QStringLiteral("Error saving text to box: ") + placed.error->description);
        return;
    }
    loadBoxContent();
}

void BoxManager::updateClipboard(const QString& text)
{
    setClipboardContent(text);
    platform::get<platform::Pasteboard>().writeString(text);
}

void BoxManager::beginClipboardEdit()
{
    tempClipboardText_ = hasClipboardText_ ? clipboardContent_ : QString();
    clipboardEditStart_ = tempClipboardText_;
}

void BoxManager::saveClipboardEdit()
{
    const bool edited = tempClipboardText_ != clipboardEditStart_;
    if (edited || platform::get<platform::Pasteboard>().string() == tempClipboardText_)
        updateClipboard(tempClipboardText_);
}

void BoxManager::saveClipboardImage(const QImage& image)
{
    imagesToSave_.append({image, currentSeconds()});
    if (!savingImage_)
        saveNextImage();
}

// Encoding a large image takes seconds, so it runs on a worker; images are
// written one after the other, so their files and listings keep the order of
// the copies.
void BoxManager::saveNextImage()
{
    savingImage_ = !imagesToSave_.isEmpty();
    if (!savingImage_)
        return;
    PendingImage next = imagesToSave_.takeFirst();
    std::shared_ptr<platform::Scheduler> queue = platform::shared<platform::Scheduler>();
    std::shared_ptr<platform::FileOperations> files = platform::shared<platform::FileOperations>();
    queue->background([self = QPointer<BoxManager>(this), next = std::move(next), folder = boxDirectory(), queue,
                          files] {
        const QByteArray png = platform::encodePng(next.image);
        std::optional<boxnames::Placement> placed;
        if (!png.isEmpty())
            placed = writeUnique(*files, folder, QStringLiteral("Copied Image %1.png").arg(next.seconds), png);
        queue->async([self, placed = std::move(placed)] {
            if (!self)
                return;
            if (placed && placed->error)
                platform::log(QStringLiteral("Failed to save clipboard image: ") + placed->error->description);
            else if (placed)
                self->loadBoxContent();
            self->saveNextImage();
        });
    });
}

void BoxManager::remove(const BoxItem& item, platform::UndoManager* undoManager)
{
    const qsizetype index = droppedFiles_.indexOf(item);
    if (index < 0)
        return;
    QList<BoxItem> items = droppedFiles_;
    items.removeAt(index);
    setDroppedFiles(items);
    if (undoManager) {
        undoManager->registerUndo(
            this, [this, item, index, undoManager] { insert(item, static_cast<int>(index), undoManager); });
    }
}

void BoxManager::insert(const BoxItem& item, int index, platform::UndoManager* undoManager)
{
    if (index < 0 || index > droppedFiles_.size())
        return;
    // A listing since the removal may have brought the item back already.
    if (droppedFiles_.contains(item))
        return;
    QList<BoxItem> items = droppedFiles_;
    items.insert(index, item);
    setDroppedFiles(items);
    if (undoManager)
        undoManager->registerUndo(this, [this, item, undoManager] { remove(item, undoManager); });
}

void BoxManager::replace(const BoxItem& oldItem, const BoxItem& newItem, platform::UndoManager* undoManager)
{
    const qsizetype index = droppedFiles_.indexOf(oldItem);
    if (index < 0)
        return;
    QList<BoxItem> items = droppedFiles_;
    items[index] = newItem;
    setDroppedFiles(items);
    if (undoManager) {
        undoManager->registerUndo(
            this, [this, oldItem, newItem, undoManager] { replace(newItem, oldItem, undoManager); });
    }
}

void BoxManager::ungroup(const BoxItem& item)
{
    const BoxItem::Group* group = item.asGroup();
    if (!group)
        return;
    const qsizetype index = droppedFiles_.indexOf(item);
    if (index < 0)
        return;
    QList<BoxItem> items = droppedFiles_;
    items.removeAt(index);
    for (auto url = group->files.crbegin(); url != group->files.crend(); ++url)
        items.insert(index, BoxItem::file(*url));
    setDroppedFiles(items);
}

void BoxManager::removeFile(const QUrl& url)
{
    QList<BoxItem> items = droppedFiles_;
    const auto removed = items.removeIf([&](const BoxItem& item) {
        const BoxItem::File* file = item.asFile();
        return file && file->url == url;
    });
    if (removed > 0)
        setDroppedFiles(items);
}

void BoxManager::compressGroup(const BoxItem& item)
{
    const BoxItem::Group* group = item.asGroup();
    if (!group)
        return;
    std::shared_ptr<platform::Scheduler> queue = platform::shared<platform::Scheduler>();
    std::shared_ptr<platform::FileOperations> files = platform::shared<platform::FileOperations>();
    queue->background([self = QPointer<BoxManager>(this), item, group = *group, queue, files] {
        QList<QUrl> compressed;
        compressed.reserve(group.files.size());
        for (const QUrl& url : group.files)
            compressed.append(compressImage(url, *files).value_or(url));
        const BoxItem result = BoxItem::group(group.id, group.name + QStringLiteral(" (Compressed)"), compressed);
        queue->async([self, item, result] {
            if (self)
                self->replace(item, result, nullptr);
        });
    });
}

std::optional<QUrl> BoxManager::compressImage(const QUrl& url, platform::FileOperations& files)
{
    if (!url.isLocalFile())
        return std::nullopt;
    const QString source = url.toLocalFile();
    const boxnames::NameParts parts = boxnames::split(QFileInfo(source).fileName());
    static const QStringList kImageExtensions{
        QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"), QStringLiteral("heic")};
    if (!parts.extension || !kImageExtensions.contains(parts.extension->toLower()))
        return std::nullopt;
    const std::optional<QImage> image = platform::decodeImage(source);
    if (!image)
        return std::nullopt;
    const QByteArray jpeg = platform::encodeJpeg(*image, kJpegQuality);
    if (jpeg.isEmpty())
        return std::nullopt;

    const QString failure = QStringLiteral("Compression save failed: ");
    // A folder of our own, so no other user can plant or read the copies.
    const QString folder = platform::privateTemporaryFolder();
    if (const platform::FileResult error = files.makePrivateFolder(folder)) {
        platform::log(failure + error->description);
        return std::nullopt;
    }
    const auto placed = writeUnique(files, folder, parts.base + QStringLiteral("_comp.jpg"), jpeg);
    if (placed.error) {
        platform::log(failure + placed.error->description);
        return std::nullopt;
    }
    return QUrl::fromLocalFile(placed.path);
}

void BoxManager::clearFiles()
{
    const platform::FileListing listing = fileOperations().list(boxDirectory());
    const QString failure = QStringLiteral("Error clearing box: ");
    if (listing.error) {
        platform::log(failure + listing.error->description);
        return;
    }
    auto& trash = platform::get<platform::Trash>();
    // One file that will not move must not keep the rest, or the listing, back.
    for (const platform::FileEntry& entry : listing.entries) {
        if (const std::optional<QString> error = trash.moveToTrash(entry.rawPath))
            platform::log(failure + *error);
    }
    loadBoxContent();
}
