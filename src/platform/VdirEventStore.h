#pragma once

#include "platform/EventStore.h"
#include "platform/IcalItemFile.h"

#include <QHash>

#include <atomic>
#include <memory>
#include <mutex>

namespace platform {

// Calendars and task lists as iCalendar files in the layout that command-line
// calendar tools share: one folder per calendar below the root, one .ics file
// per item, optional "color" (#RRGGBB) and "displayname" files per folder.
// An item found in several files of one folder shows once, from the file
// with its newest copy.
// Read only: nothing here writes or deletes a calendar file. A file that
// cannot be read is left out with one log line; the rest is still read. One
// query holds at most a fixed number of events and spends a fixed number of
// steps on repeating ones, each file at most its own share.
// Create it with make_shared: reminder fetches keep it alive until they end.
class VdirEventStore : public EventStore {
public:
    // An empty root means $XDG_DATA_HOME/calendars, read at each call.
    explicit VdirEventStore(QString root = {});
    ~VdirEventStore() override;

    // Granted when the root folder can be read, not yet asked when it does not
    // exist, denied otherwise; the same for events and reminders.
    AuthorizationStatus authorizationStatus(EntityType type) const override;
    // Creates a missing root folder, then answers whether it can be read.
    void requestAccess(EntityType type, AccessCompletion completion) override;
    // Every folder that can be read, by name.
    QList<CalendarRef> calendars(EntityType type) override;
    QList<EventRef> eventsMatching(const EventPredicate& predicate) override;
    // Answers in one part.
    void fetchReminders(const ReminderPredicate& predicate, RemindersCompletion completion) override;

    QString rootPath() const;
    // Files larger than this are left out.
    static constexpr qint64 maxFileSize = 16 * 1024 * 1024;

private:
    struct Folder {
        QString id;
        QString path;
        CalendarRef calendar;
    };
    struct Index;

    struct Item {
        QString path;
        std::shared_ptr<const IcalItemFile> items;
        std::shared_ptr<const IcalItemFile::LeftOut> leftOut; // for newer copies in other files
    };
    // Which items each file of a folder leaves out, worked out again once
    // any of its files changes.
    struct Overlap {
        std::vector<std::shared_ptr<const IcalItemFile>> files;
        std::vector<std::shared_ptr<const IcalItemFile::LeftOut>> leftOut;
        // A line logged for a pair of files, until either of them changes;
        // `files` keeps both alive while it is known.
        struct Said {
            const IcalItemFile* file;
            const IcalItemFile* newer;
            QString line;
            bool operator==(const Said&) const = default;
        };
        std::vector<Said> said;
    };

    QList<Folder> listFolders();
    CalendarRef calendarFor(const QString& id, const QString& path);
    std::optional<QList<ReminderRef>> readReminders(const ReminderPredicate& predicate);
    // The readable items of one folder, up to date with the disk, by file name.
    // Files are read outside the index's lock, each by one query at a time.
    QList<Item> itemsOf(const Folder& folder);
    // Leaves out of each file what another file of the folder holds in a
    // newer copy, and says so in one line for each pair of files.
    void leaveOutOlderCopies(const Folder& folder, QList<Item>& items);
    std::shared_ptr<const IcalItemFile> read(int directory, const QByteArray& rawName, const QString& path,
        const QString& fallbackId);
    // Logs a problem with a path once, until it changes or goes away.
    void report(const QString& path, const QString& problem);
    void forget(const QString& path);
    // Logs a line when a query first runs into a limit, and again only after
    // a query that did not.
    static void reportLimit(std::atomic<bool>& reported, bool reached, const QString& line);

    QString root_;

    std::mutex calendarMutex_;
    QHash<QString, CalendarRef> calendars_;

    // Parsed files, kept until they change on disk.
    std::mutex indexMutex_;
    std::unique_ptr<Index> index_;

    std::mutex overlapMutex_;
    QHash<QString, Overlap> overlaps_; // by folder id

    std::mutex reportMutex_;
    QHash<QString, QString> reported_;

    std::atomic<bool> reportedFull_{false};
    std::atomic<bool> reportedOutOfSteps_{false};
};

} // namespace platform
