#pragma once

#include "settings/SettingsOptions.h"

#include <QMap>
#include <QObject>
#include <QStringList>

#include <memory>
#include <optional>

class SettingsManager;

namespace platform {
class CommandHost;
class Scheduler;
} // namespace platform

// Switches the desktop between the Default and Presentation profiles: backs
// up, clears and restores the hot corners, sets the scroll direction and
// restarts the dock. Work it has scheduled keeps it alive, so closing the
// control center never cancels a requested application; create it with
// std::make_shared.
class ProfileEngine : public QObject, public std::enable_shared_from_this<ProfileEngine> {
    Q_OBJECT
public:
    explicit ProfileEngine(SettingsManager& settingsManager);
    ~ProfileEngine() override;

    // The dock's hot-corner keys: top left, top right, bottom left, bottom right.
    static const QStringList& corners();

    bool isApplying() const { return isApplying_; }

    // Returns at once; 0.1 s later selects the profile and runs its commands.
    void applyProfile(settings::AppProfile profile);
    // Returns the corners whose value could be read; only those may be reset.
    // With none of them active the earlier backup stays when the corners
    // were cleared by us, and is dropped when all four are the user's own.
    QStringList saveHotCorners(bool clearedByUs = true);
    void restoreHotCorners();
    void runCommand(const QString& command);
    // The command's standard output; none when it could not run, failed or
    // wrote something that is not UTF-8.
    std::optional<QString> shellOutput(const QString& command);

    // "5" in, 5 out; blanks and line breaks around it are allowed.
    static std::optional<qint64> cornerValue(const QString& output);
    // The backup as the log lines show it: ["wvous-tl-corner": 2, ...].
    static QString backupText(const QMap<QString, qint64>& backup);

Q_SIGNALS:
    void isApplyingChanged();
    // After the profile was selected or isApplying changed.
    void changed();

private:
    void setIsApplying(bool value);
    void apply(settings::AppProfile profile);
    void runCommands(settings::AppProfile profile, settings::AppProfile before);

    SettingsManager& settingsManager_;
    std::shared_ptr<platform::CommandHost> host_;
    std::shared_ptr<platform::Scheduler> scheduler_;
    bool isApplying_ = false;
};
