#pragma once

#include <QDBusConnection>
#include <QMutex>
#include <QStringList>
#include <QVariantMap>

#include <memory>

class PrivateBus;

// A small MPRIS player for the tests: publishes what the test sets, records
// the calls it receives, and can hang or refuse. It answers on a thread
// other than the main one, so a test may call it from the main thread and
// wait; all players share that thread, since two threads marshalling a type
// for the first time at once corrupt the bus library's signature cache.
class TestMprisPlayer {
public:
    // Owns "org.mpris.MediaPlayer2.<name>" on the bus.
    TestMprisPlayer(PrivateBus& bus, const QString& name);
    ~TestMprisPlayer();

    QString service() const;

    void setStatus(const QString& status);
    // A sensible track: id path, title, artists, length in seconds, art URL.
    void setTrack(const QString& trackId, const QString& title, const QStringList& artists, double lengthSeconds,
        const QString& artUrl = {});
    void setPositionSeconds(double seconds);
    // Any property of the player interface, any type (Metadata included).
    void setPlayerProperty(const QString& name, const QVariant& value);

    // Answers nothing at all.
    void setHanging(bool hanging);
    // Answers every method call (not property reads) with this D-Bus error name.
    void setFailure(const QString& errorName);

    // "PlayPause", "Next", "Previous", "Raise", "SetPosition <path> <microseconds>".
    QStringList calls() const;
    // How many times its properties were read.
    int propertyReads() const;

    struct State {
        mutable QMutex mutex;
        QVariantMap properties;
        bool hanging = false;
        QString failure;
        QStringList calls;
        int propertyReads = 0;
    };
    // The one thread all players answer on.
    struct Thread;

private:
    std::shared_ptr<State> state_;
    QString service_;
    QString connectionName_;
    std::shared_ptr<Thread> thread_;
    QObject* object_ = nullptr;
};
