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
// any corner is not 0) and the scroll direction sets natural scrolling for
// touchpads and mice. Those settings are written on a worker, one after
// another, so a backend that hangs never holds up the main thread.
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

    JsonDefaults& domain() { return *domain_; }

    class Desktop;

private:
    // Seeds an empty domain from the desktop's hot corner, once, at start.
    void recordDesktopHotCorner();

    std::unique_ptr<JsonDefaults> domain_;
    std::shared_ptr<Desktop> desktop_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace platform
