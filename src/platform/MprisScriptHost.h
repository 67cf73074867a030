#pragma once

#include "platform/MprisBus.h"
#include "platform/ScriptHost.h"

namespace platform {

// Serves the now-playing service's fixed script texts from the MPRIS players
// on the session bus: the probe, the artwork text and each command. Any other
// text is an error, as a script the host cannot run. The work runs off the
// main thread; every D-Bus call is bounded by the bus timeout. Own it by a
// shared pointer: work in flight keeps it alive.
class MprisScriptHost : public ScriptHost, public std::enable_shared_from_this<MprisScriptHost> {
public:
    MprisScriptHost(QDBusConnection connection, std::shared_ptr<Scheduler> scheduler,
        int timeoutMs = MprisBus::kDefaultTimeoutMs, std::shared_ptr<const MprisNames> names = nullptr);

    void run(const QString& source, const QString& player, Completion done) override;

    // The answer, computed on the calling thread.
    ScriptResult runNow(const QString& source, const QString& player) const;

private:
    ScriptResult probe() const;
    ScriptResult artwork(const QString& player) const;
    ScriptResult command(const QString& player, const QString& interface, const QString& method) const;
    ScriptResult seek(const QString& player, const QString& secondsText) const;
    // The player a command goes to: the one named, else the music player the probe would pick.
    QString target(const QString& player) const;

    MprisBus bus_;
    std::shared_ptr<Scheduler> scheduler_;
};

} // namespace platform
