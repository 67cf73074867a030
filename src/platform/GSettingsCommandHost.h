#pragma once

#include "platform/CommandHost.h"

#include <memory>

typedef struct _GSettingsBackend GSettingsBackend;
typedef struct _GSettingsSchemaSource GSettingsSchemaSource;

namespace platform {

class JsonDefaults;
class Scheduler;

// Gives the desktop commands their effect on Linux. The four hot corners live
// in a domain file of our own, so a read returns what was written; where the
// desktop's GSettings schemas exist, its hot corner follows them (on while
// any corner is not 0), the domain follows the desktop's hot corner whenever
// the corners are refreshed (so one switched in the desktop's settings is
// seen), and the scroll direction sets natural scrolling for touchpads and
// mice. Those settings are read and written on a worker, one after another,
// so a backend that hangs never holds up the main thread.
// "killall Dock" has no dock to restart and succeeds.
class GSettingsCommandHost : public CommandHost {
public:
    // A null backend or schema source means the desktop's own.
    GSettingsCommandHost(QString domainPath, Scheduler& scheduler, GSettingsBackend* backend = nullptr,
        GSettingsSchemaSource* schemas = nullptr);
    ~GSettingsCommandHost() override;

    // $XDG_CONFIG_HOME/zorim/dock.json
    static QString standardPath();

    CommandAnswer run(const QString& command) override;
    void refreshCorners(std::function<void()> ready) override;

    // How long a refresh waits for the desktop before the corners count as unknown.
    static constexpr double desktopPatience = 2.0;

    JsonDefaults& domain() { return *domain_; }

    class Desktop;

private:
    struct Refresh;
    // The desktop's hot corner as read: on makes the top-left corner of a
    // domain without an active corner the desktop's one, off clears them all.
    void followDesktopHotCorner(bool on);

    Scheduler& scheduler_;
    std::unique_ptr<JsonDefaults> domain_;
    std::shared_ptr<Desktop> desktop_;
    // Corner writes handed to the desktop so far: an answer read before the
    // latest of them is older than what the domain holds.
    quint64 cornerWrites_ = 0;
    // False while the last refresh went unanswered.
    bool cornersKnown_ = true;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace platform
