/*
 * Applies a profile in three scheduled stages: applyProfile marks the engine busy, and 0.1 s later
 * apply stores the new selected profile and asks the host to refresh its hot-corner state. Only
 * when that refresh finishes does runCommands write the corner and scroll preferences and restart
 * the dock; a second later the busy flag clears. Each scheduled callback holds a shared_ptr to the
 * engine, so the engine lives until its commands have run. Hot corners are backed up into
 * SettingsManager before Presentation zeroes them, and are written back from that backup
 * otherwise, with stored keys checked against corners().
 */
#include "controlcenter/ProfileEngine.h"

#include "platform/CommandHost.h"
#include "platform/Log.h"
#include "platform/Platform.h"
#include "platform/Scheduler.h"
#include "settings/SettingsManager.h"

#include <QRegularExpression>
#include <QStringDecoder>

namespace {
// Both prefixes end in a space so a corner key can be appended directly to form a full read or
// write command.
const QString kRead = QStringLiteral("defaults read com.apple.dock ");
const QString kWrite = QStringLiteral("defaults write com.apple.dock ");
// The scroll direction is a global preference, not a dock one; runCommands picks kScrollOn when
// the natural direction is wanted.
const QString kScrollOn = QStringLiteral("defaults write NSGlobalDomain com.apple.swipescrolldirection -bool true");
const QString kScrollOff = QStringLiteral("defaults write NSGlobalDomain com.apple.swipescrolldirection -bool false");
// Runs after every preference write in runCommands, so the restarted dock starts with the new
// values.
const QString kRestartDock = QStringLiteral("killall Dock");
} // namespace

ProfileEngine::ProfileEngine(SettingsManager& settingsManager)
    : settingsManager_(settingsManager), host_(platform::shared<platform::CommandHost>()),
      scheduler_(platform::shared<platform::Scheduler>())
{
}

ProfileEngine::~ProfileEngine() = default;

const QStringList& ProfileEngine::corners()
{
    return platform::HostCommand::cornerKeys();
}

// Both signals fire on every call, even when the value is unchanged.
void ProfileEngine::setIsApplying(bool value)
{
    isApplying_ = value;
    Q_EMIT isApplyingChanged();
    Q_EMIT changed();
}

// shared_from_this throws if the engine is not owned by a shared_ptr, which is why it must be made
// with std::make_shared.
void ProfileEngine::applyProfile(settings::AppProfile profile)
{
    setIsApplying(true);
    scheduler_->after(0.1, [self = shared_from_this(), profile] { self->apply(profile); });
}

void ProfileEngine::apply(settings::AppProfile profile)
{
    // The previous profile is captured so runCommands can tell whether zeroed corners were left by
    // an earlier Presentation.
    const settings::AppProfile before = settingsManager_.selectedProfile();
    settingsManager_.setSelectedProfile(profile);
    Q_EMIT changed();
    // The desktop's hot corner may have been switched in its own settings
    // since we last looked; every application waits for it, so they all run
    // in the order asked.
    host_->refreshCorners([self = shared_from_this(), profile, before] { self->runCommands(profile, before); });
}

void ProfileEngine::runCommands(settings::AppProfile profile, settings::AppProfile before)
{
    // Default uses the stored restore-scrolling choice; Presentation replaces it below with its
    // own flip setting.
    bool natural = settingsManager_.defaultRestoreScrolling();
    if (profile == settings::AppProfile::presentation) {
        if (settingsManager_.presentationDisableHotCorners()) {
            // A corner that could not be read is left as it is: resetting it
            // would lose it, since it is not in the backup.
            for (const QString& corner : saveHotCorners(before == settings::AppProfile::presentation))
                runCommand(kWrite + corner + QStringLiteral(" -int 0"));
        } else {
            // With corner clearing switched off, Presentation treats the corners like Default and
            // writes the backup back.
            restoreHotCorners();
        }
        natural = settingsManager_.presentationFlipScrolling();
    } else {
        restoreHotCorners();
    }
    runCommand(natural ? kScrollOn : kScrollOff);
    runCommand(kRestartDock);
    // The busy flag stays up for a second after the dock restart command has been run, so the
    // progress indicator outlasts the restart.
    scheduler_->after(1.0, [self = shared_from_this()] { self->setIsApplying(false); });
}

// A corner reading 0 counts as read but is not backed up, so a backup holds only active corners.
// Example: values 2, 0, unreadable, 5 give a backup of the first and last keys and return the
// first, second and last keys.
QStringList ProfileEngine::saveHotCorners(bool clearedByUs)
{
    QMap<QString, qint64> backup;
    QStringList read;
    for (const QString& corner : corners()) {
        const auto output = shellOutput(kRead + corner);
        const auto value = output ? cornerValue(*output) : std::nullopt;
        if (!value) {
            platform::log(QStringLiteral("ControlCenter: Could not read %1; leaving it as it is").arg(corner));
            continue;
        }
        read.append(corner);
        if (*value != 0)
            backup.insert(corner, *value);
    }
    if (backup.isEmpty()) {
        platform::log(QStringLiteral("ControlCenter: No active Hot Corners found to backup (or already disabled)."));
        // Zeros that an earlier Presentation left keep its backup; zeros the
        // user chose would be undone by it, turning back on corners they
        // switched off.
        if (!clearedByUs && read.size() == corners().size() && !settingsManager_.savedHotCorners().isEmpty()) {
            settingsManager_.setSavedHotCorners({});
            platform::log(QStringLiteral("ControlCenter: The user has no active Hot Corners; the old backup is dropped."));
        }
        return read;
    }
    // A non-empty reading replaces the whole stored backup.
    settingsManager_.setSavedHotCorners(backup);
    platform::log(QStringLiteral("ControlCenter: Hot Corners Backed Up: ") + backupText(backup));
    return read;
}

void ProfileEngine::restoreHotCorners()
{
    // The backup comes back from the preferences file; only the dock's own
    // keys may reach a command.
    QMap<QString, qint64> backup;
    const auto stored = settingsManager_.savedHotCorners();
    for (auto it = stored.begin(); it != stored.end(); ++it) {
        // Only keys in the fixed corners() list pass, so nothing else from the stored map is
        // placed into a shell command.
        if (corners().contains(it.key()))
            backup.insert(it.key(), it.value());
        else
            platform::log(QStringLiteral("ControlCenter: Ignoring unknown key in Hot Corner backup: ")
                + platform::quotedText(it.key()));
    }
    if (backup.isEmpty()) {
        platform::log(QStringLiteral("ControlCenter: No Hot Corner backup to restore."));
        return;
    }
    platform::log(QStringLiteral("ControlCenter: Restoring Hot Corners: ") + backupText(backup));
    // Restoring leaves the stored backup in place, so repeating Default writes the same values
    // again.
    for (auto it = backup.begin(); it != backup.end(); ++it)
        runCommand(kWrite + it.key() + QStringLiteral(" -int ") + QString::number(it.value()));
}

void ProfileEngine::runCommand(const QString& command)
{
    // The command's answer is discarded here; shellOutput is the path that checks it.
    host_->run(command);
}

std::optional<QString> ProfileEngine::shellOutput(const QString& command)
{
    const platform::CommandAnswer answer = host_->run(command);
    // Not started and a non-zero exit both give nullopt; callers cannot tell them apart.
    if (!answer.started || answer.exitStatus != 0)
        return std::nullopt;
    // With a stateless decoder, a multibyte sequence cut off at the end of the output is an error
    // instead of being held for more input.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(answer.standardOutput);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

std::optional<qint64> ProfileEngine::cornerValue(const QString& output)
{
    // Anchored, so the whole trimmed output must be an optional sign and digits: " 5\n" passes,
    // "5.0" and "1 2" do not.
    static const QRegularExpression whole(QRegularExpression::anchoredPattern(QStringLiteral("[+-]?[0-9]+")));
    const QString text = output.trimmed();
    if (!whole.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    // The pattern accepts digit strings of any length; toLongLong still fails on those beyond
    // qint64's range.
    const qint64 value = text.toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

QString ProfileEngine::backupText(const QMap<QString, qint64>& backup)
{
    QStringList entries;
    for (auto it = backup.begin(); it != backup.end(); ++it)
        entries.append(QLatin1Char('"') + it.key() + QStringLiteral("\": ") + QString::number(it.value()));
    return QLatin1Char('[') + entries.join(QStringLiteral(", ")) + QLatin1Char(']');
}
