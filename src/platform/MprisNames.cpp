/*
 * Keeps the sorted list of MPRIS bus names in a State shared with two callbacks. An asynchronous
 * ListNames reply seeds the list, and a service watcher on the MPRIS prefix patches it on each
 * owner change. Both callbacks run in the thread that created the object and capture the state
 * rather than this. names() reads the list under the same mutex from any thread.
 */
#include "platform/MprisNames.h"

#include "platform/MprisBus.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>

namespace platform {

MprisNames::MprisNames(QDBusConnection connection)
    : state_(std::make_shared<State>()),
      watcher_(std::make_unique<QDBusServiceWatcher>(MprisBus::kPrefix.chopped(1) + QLatin1Char('*'), connection))
{
    // The bus sends the changes that came before the list ahead of it: only
    // later ones are applied on top.
    QObject::connect(watcher_.get(), &QDBusServiceWatcher::serviceOwnerChanged, watcher_.get(),
        [state = state_](const QString& name, const QString&, const QString& newOwner) {
            // The wildcard can match names that lack the full prefix, so names are filtered again
            // here.
            if (!name.startsWith(MprisBus::kPrefix))
                return;
            QMutexLocker lock(&state->mutex);
            // Changes that come before the list are dropped, because the list itself already
            // reflects them.
            if (!state->names)
                return;
            // Removing first keeps each name in the list once; an empty new owner means the name
            // has left the bus.
            state->names->removeAll(name);
            if (!newOwner.isEmpty()) {
                state->names->append(name);
                state->names->sort();
            }
        });
    const QDBusMessage message = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
        QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ListNames"));
    auto* pending = new QDBusPendingCallWatcher(connection.asyncCall(message), watcher_.get());
    QObject::connect(pending, &QDBusPendingCallWatcher::finished, watcher_.get(),
        [state = state_](QDBusPendingCallWatcher* call) {
            // Frees the pending-call watcher once it is handled; until then it is parented to
            // watcher_.
            call->deleteLater();
            const QDBusMessage reply = call->reply();
            if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
                return; // every poll asks the bus, as without a list
            QStringList names;
            for (const QString& name : reply.arguments().first().toStringList()) {
                if (name.startsWith(MprisBus::kPrefix))
                    names << name;
            }
            names.sort();
            QMutexLocker lock(&state->mutex);
            state->names = names;
        });
}

MprisNames::~MprisNames() = default;

std::optional<QStringList> MprisNames::names() const
{
    QMutexLocker lock(&state_->mutex);
    return state_->names;
}

} // namespace platform
