#include "TestMprisPlayer.h"

#include "PrivateBus.h"

#include "platform/HandOver.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>
#include <QThread>

#include <future>

namespace {

const QString kPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString kRoot = QStringLiteral("org.mpris.MediaPlayer2");
const QString kPlayer = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");

class PlayerObject : public QDBusVirtualObject {
public:
    explicit PlayerObject(std::shared_ptr<TestMprisPlayer::State> state) : state_(std::move(state)) {}

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        QMutexLocker lock(&state_->mutex);
        if (state_->hanging)
            return true;
        const QString member = message.member();
        const QVariantList args = message.arguments();
        if (message.interface() == kProperties) {
            ++state_->propertyReads;
            const QString interface = args.value(0).toString();
            QVariantMap properties;
            if (interface == kPlayer)
                properties = state_->properties;
            else if (interface == kRoot)
                properties = {{QStringLiteral("Identity"), QStringLiteral("Test Player")},
                    {QStringLiteral("CanRaise"), true}};
            if (member == QLatin1String("GetAll"))
                connection.send(message.createReply(QVariant(properties)));
            else if (member == QLatin1String("Get") && properties.contains(args.value(1).toString()))
                connection.send(message.createReply(
                    QVariant::fromValue(QDBusVariant(properties.value(args.value(1).toString())))));
            else
                connection.send(message.createErrorReply(QDBusError::InvalidArgs, QStringLiteral("no property")));
            return true;
        }
        if (!state_->failure.isEmpty()) {
            state_->calls << member;
            connection.send(message.createErrorReply(state_->failure, QStringLiteral("refused")));
            return true;
        }
        QString call = member;
        if (member == QLatin1String("SetPosition"))
            call += QLatin1Char(' ') + args.value(0).value<QDBusObjectPath>().path() + QLatin1Char(' ')
                + QString::number(args.value(1).toLongLong());
        state_->calls << call;
        if (member == QLatin1String("PlayPause")) {
            const bool playing = state_->properties.value(QStringLiteral("PlaybackStatus")) == QStringLiteral("Playing");
            state_->properties[QStringLiteral("PlaybackStatus")] =
                playing ? QStringLiteral("Paused") : QStringLiteral("Playing");
        }
        connection.send(message.createReply());
        return true;
    }

private:
    std::shared_ptr<TestMprisPlayer::State> state_;
};

} // namespace

struct TestMprisPlayer::Thread {
    QThread thread;
    // Lives on the thread: work handed to it runs there.
    QObject* context = nullptr;
};

namespace {

// Made with the first player of the moment, ended with the last; players
// are made and ended on the main thread.
std::shared_ptr<TestMprisPlayer::Thread> playerThread()
{
    static std::weak_ptr<TestMprisPlayer::Thread> current;
    if (auto running = current.lock())
        return running;
    std::shared_ptr<TestMprisPlayer::Thread> made(new TestMprisPlayer::Thread, [](TestMprisPlayer::Thread* ending) {
        ending->context->deleteLater();
        ending->thread.quit();
        ending->thread.wait();
        delete ending;
    });
    made->thread.setObjectName(QStringLiteral("test players"));
    made->context = new QObject;
    made->context->moveToThread(&made->thread);
    made->thread.start();
    current = made;
    return made;
}

} // namespace

TestMprisPlayer::TestMprisPlayer(PrivateBus& bus, const QString& name)
    : state_(std::make_shared<State>()), service_(QStringLiteral("org.mpris.MediaPlayer2.") + name), thread_(playerThread())
{
    state_->properties = {{QStringLiteral("PlaybackStatus"), QStringLiteral("Stopped")},
        {QStringLiteral("Rate"), 1.0}, {QStringLiteral("Position"), qint64(0)},
        {QStringLiteral("Metadata"), QVariantMap()}};
    // Made on the thread that answers for it, so all it holds is that thread's own.
    std::promise<PlayerObject*> made;
    platform::postTo(thread_->context, [&made, state = state_] { made.set_value(new PlayerObject(state)); });
    auto* object = made.get_future().get();
    object_ = object;
    QDBusConnection connection = bus.connect(QStringLiteral("player-") + name);
    connectionName_ = connection.name();
    connection.registerVirtualObject(kPath, object, QDBusConnection::SingleNode);
    connection.interface()->registerService(service_);
}

TestMprisPlayer::~TestMprisPlayer()
{
    // Unregister first: the bus thread tears a closed connection down later
    // and would otherwise still reach for the object deleted below.
    QDBusConnection connection(connectionName_);
    connection.unregisterObject(kPath);
    // Closing the connection makes the player vanish from the bus at once.
    QDBusConnection::disconnectFromBus(connectionName_);
    // Goes on its thread once any call it is answering is done; the thread
    // deletes what is left when it ends with the last player.
    object_->deleteLater();
}

QString TestMprisPlayer::service() const
{
    return service_;
}

void TestMprisPlayer::setStatus(const QString& status)
{
    setPlayerProperty(QStringLiteral("PlaybackStatus"), status);
}

void TestMprisPlayer::setTrack(const QString& trackId, const QString& title, const QStringList& artists,
    double lengthSeconds, const QString& artUrl)
{
    QVariantMap metadata = {{QStringLiteral("mpris:trackid"), QVariant::fromValue(QDBusObjectPath(trackId))},
        {QStringLiteral("xesam:title"), title}, {QStringLiteral("xesam:artist"), artists},
        {QStringLiteral("mpris:length"), static_cast<qint64>(lengthSeconds * 1e6)}};
    if (!artUrl.isEmpty())
        metadata.insert(QStringLiteral("mpris:artUrl"), artUrl);
    setPlayerProperty(QStringLiteral("Metadata"), metadata);
}

void TestMprisPlayer::setPositionSeconds(double seconds)
{
    setPlayerProperty(QStringLiteral("Position"), static_cast<qint64>(seconds * 1e6));
}

void TestMprisPlayer::setPlayerProperty(const QString& name, const QVariant& value)
{
    QMutexLocker lock(&state_->mutex);
    state_->properties.insert(name, value);
}

void TestMprisPlayer::setHanging(bool hanging)
{
    QMutexLocker lock(&state_->mutex);
    state_->hanging = hanging;
}

void TestMprisPlayer::setFailure(const QString& errorName)
{
    QMutexLocker lock(&state_->mutex);
    state_->failure = errorName;
}

int TestMprisPlayer::propertyReads() const
{
    QMutexLocker lock(&state_->mutex);
    return state_->propertyReads;
}

QStringList TestMprisPlayer::calls() const
{
    QMutexLocker lock(&state_->mutex);
    return state_->calls;
}
