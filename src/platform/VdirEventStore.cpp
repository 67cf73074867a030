#include "platform/VdirEventStore.h"

#include "platform/Paths.h"
#include "platform/Platform.h"
#include "platform/Scheduler.h"

#include <QDir>
#include <QFileInfo>

namespace platform {

struct VdirEventStore::Index {};

VdirEventStore::VdirEventStore(QString root) : root_(std::move(root)), index_(std::make_unique<Index>()) {}

VdirEventStore::~VdirEventStore() = default;

QString VdirEventStore::rootPath() const
{
    return root_.isEmpty() ? dataHome() + QStringLiteral("/calendars") : root_;
}

namespace {
AuthorizationStatus statusOf(const QString& path)
{
    const QFileInfo root(path);
    if (!root.exists())
        return AuthorizationStatus::notDetermined;
    if (root.isDir() && root.isReadable() && root.isExecutable())
        return AuthorizationStatus::fullAccess;
    return AuthorizationStatus::denied;
}
} // namespace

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

QList<CalendarRef> VdirEventStore::calendars(EntityType)
{
    return {};
}

QList<EventRef> VdirEventStore::eventsMatching(const EventPredicate&)
{
    return {};
}

void VdirEventStore::fetchReminders(const ReminderPredicate&, RemindersCompletion completion)
{
    get<Scheduler>().background([completion] { completion(QList<ReminderRef>()); });
}

} // namespace platform
