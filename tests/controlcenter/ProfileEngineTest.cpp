/*
 * Drives ProfileEngine against the fake command host and scheduler and checks the exact commands
 * each profile application issues. Presentation reads the four hot corners, saves the non-zero
 * ones as a backup in SettingsManager and zeroes them. Default writes that backup back. Both then
 * write the scroll direction and restart the dock exactly once. The Engine helper clears the
 * host's recorded commands, applies one profile and advances the fake clock 0.1 s, the delay
 * before commands run, so each call returns the commands of one application.
 */
#include "FakeCommandHost.h"
#include "FakeScheduler.h"
#include "MemoryDesktop.h"
#include "TestPlatform.h"

#include "controlcenter/ProfileEngine.h"
#include "platform/Defaults.h"
#include "platform/GSettingsCommandHost.h"
#include "platform/Platform.h"
#include "settings/SettingsManager.h"

#include <gtest/gtest.h>

using Profile = settings::AppProfile;
using platform::CommandAnswer;

namespace {

// The four corner keys, used both in the fake host's corners map and in the saved backup; a QMap
// orders them bl, br, tl, tr, which is why every restore below writes br before tl.
const QString tl = QStringLiteral("wvous-tl-corner");
const QString tr = QStringLiteral("wvous-tr-corner");
const QString bl = QStringLiteral("wvous-bl-corner");
const QString br = QStringLiteral("wvous-br-corner");

// The read command exactly as the host records it, so expected lists compare string for string.
QString read(const QString& key)
{
    return QStringLiteral("defaults read com.apple.dock ") + key;
}

// For example, write(tl, 0) gives the reset command for the top-left corner, and write(br, 4) the
// restore of a backed-up 4.
QString write(const QString& key, qint64 value)
{
    return QStringLiteral("defaults write com.apple.dock %1 -int %2").arg(key).arg(value);
}

// The scroll write carries the setting as the literal words true or false.
QString scroll(bool natural)
{
    return QStringLiteral("defaults write NSGlobalDomain com.apple.swipescrolldirection -bool ")
        + (natural ? QStringLiteral("true") : QStringLiteral("false"));
}

// The last command of every application; the tests count it through host.dockRestarts.
const QString killDock = QStringLiteral("killall Dock");

// Members initialise in declaration order, so the engine is built on the settings above it, and
// host binds to whichever fake the most recent testenv::installFakes() put in place.
struct Engine {
    SettingsManager settings;
    std::shared_ptr<ProfileEngine> engine = std::make_shared<ProfileEngine>(settings);
    FakeCommandHost& host = testenv::commandHost();

    // One application, run to its end.
    QStringList apply(Profile profile)
    {
        host.commands.clear();
        engine->applyProfile(profile);
        // 0.1 s is exactly the delay before the commands run (see
        // IsApplyingLastsTheDelayTheCommandsAndOneSecond), so on return they have run while the
        // one-second isApplying window is still open.
        testenv::scheduler().advance(0.1);
        return host.commands;
    }
};

// Presentation zeroes every corner it could read, in tl, tr, bl, br order, including corners that
// were already 0.
QStringList resets()
{
    return {write(tl, 0), write(tr, 0), write(bl, 0), write(br, 0)};
}

// Presentation reads all four corners first, whatever their values.
QStringList reads()
{
    return {read(tl), read(tr), read(bl), read(br)};
}

} // namespace

TEST(ProfileEngine, EachApplicationRunsItsCommandsInOrderWithOneDockRestartLast)
{
    struct Case {
        const char* name;
        Profile profile;
        bool disableHotCorners;
        bool flipScrolling;
        bool restoreScrolling;
        QMap<QString, qint64> backup;
        QStringList expected;
        QString message;
    };
    const QMap<QString, qint64> backup{{tl, 2}, {br, 4}};
    // With disableHotCorners, Presentation reads and zeroes all four corners and backs up only tl
    // 2 and br 4, skipping the zeros. Without it, Presentation restores a backup the same way
    // Default does. The scroll write follows flipScrolling under Presentation and restoreScrolling
    // under Default: case four has flip true and restore false, and it writes false.
    const Case cases[] = {
        {"presentation clearing corners", Profile::presentation, true, true, false, {},
            reads() + resets() + QStringList{scroll(true), killDock},
            "ControlCenter: Hot Corners Backed Up: [\"wvous-br-corner\": 4, \"wvous-tl-corner\": 2]"},
        {"presentation keeping corners restores the backup", Profile::presentation, false, false, false, backup,
            {write(br, 4), write(tl, 2), scroll(false), killDock},
            "ControlCenter: Restoring Hot Corners: [\"wvous-br-corner\": 4, \"wvous-tl-corner\": 2]"},
        {"presentation keeping corners without a backup", Profile::presentation, false, true, false, {},
            {scroll(true), killDock}, "ControlCenter: No Hot Corner backup to restore."},
        {"default with a backup", Profile::default_, true, true, false, backup,
            {write(br, 4), write(tl, 2), scroll(false), killDock},
            "ControlCenter: Restoring Hot Corners: [\"wvous-br-corner\": 4, \"wvous-tl-corner\": 2]"},
        {"default without a backup, natural scrolling", Profile::default_, true, false, true, {},
            {scroll(true), killDock}, "ControlCenter: No Hot Corner backup to restore."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh fakes for each case, so commands, restart counts and log lines from one case never
        // reach the next.
        testenv::installFakes();
        Engine e;
        // Only tl and br are non-zero, so a Presentation that clears the corners backs up exactly
        // those two.
        e.host.corners = {{tl, 2}, {tr, 0}, {bl, 0}, {br, 4}};
        e.settings.setPresentationDisableHotCorners(c.disableHotCorners);
        e.settings.setPresentationFlipScrolling(c.flipScrolling);
        e.settings.setDefaultRestoreScrolling(c.restoreScrolling);
        e.settings.setSavedHotCorners(c.backup);
        // Cleared after setup, so logged() sees only this application's lines.
        testenv::clearLog();

        EXPECT_EQ(e.apply(c.profile), c.expected);
        EXPECT_EQ(e.settings.selectedProfile(), c.profile);
        // Exactly one restart, whether or not any corner was written.
        EXPECT_EQ(e.host.dockRestarts, 1);
        EXPECT_TRUE(testenv::logged(c.message)) << testenv::logLines().join('\n').toStdString();
    }
}

TEST(ProfileEngine, APresentationBackupSurvivesASecondPresentationAndEveryDefault)
{
    Engine e;
    e.host.corners = {{tl, 2}, {br, 4}};
    // The first Presentation finds tl 2 and br 4, saves them and zeroes both corners on the host.
    e.apply(Profile::presentation);
    const QMap<QString, qint64> backup{{tl, 2}, {br, 4}};
    EXPECT_EQ(e.settings.savedHotCorners(), backup);
    EXPECT_EQ(e.host.corners.value(tl), 0);
    EXPECT_EQ(e.host.corners.value(br), 0);

    // The second one finds only zeros and keeps the first backup.
    testenv::clearLog();
    // Every read now returns 0, so nothing is saved and the earlier backup is left in place
    // instead of being replaced by an empty map.
    EXPECT_EQ(e.apply(Profile::presentation), (reads() + resets() + QStringList{scroll(true), killDock}));
    EXPECT_TRUE(testenv::logged("ControlCenter: No active Hot Corners found to backup (or already disabled)."));
    EXPECT_EQ(e.settings.savedHotCorners(), backup);

    // The backup is kept after a restore, so a second Default writes it again.
    for (int i = 0; i < 2; ++i) {
        // The restore does not consume the backup, so both rounds write br 4 and tl 2 again and
        // leave the corners at those values.
        EXPECT_EQ(e.apply(Profile::default_), (QStringList{write(br, 4), write(tl, 2), scroll(false), killDock}));
        EXPECT_EQ(e.host.corners.value(tl), 2);
        EXPECT_EQ(e.host.corners.value(br), 4);
    }
    // A separately constructed SettingsManager reads the same backup, so it is stored and not held
    // only by e.settings.
    EXPECT_EQ(SettingsManager().savedHotCorners(), backup);
}

TEST(ProfileEngine, AnAllClearReadDropsAnOldBackupOnlyWhenTheCornersWereTheUsersOwn)
{
    struct Case {
        const char* name;
        Profile before;
        bool readFails;
        bool kept;
    };
    // Every read returns zero in all three cases. If the previous profile was Presentation, the
    // zeros are its own doing and the old backup stays. Under Default they are the user's choice,
    // so the backup is dropped. When one corner cannot be read, the result is not an all-clear
    // read, so the backup is kept.
    const Case cases[] = {
        {"cleared by an earlier Presentation", Profile::presentation, false, true},
        {"switched off by the user under Default", Profile::default_, false, false},
        {"a corner that could not be read", Profile::default_, true, true},
    };
    const QMap<QString, qint64> old{{tl, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testenv::installFakes();
        Engine e;
        // The profile that was selected before this application decides whether zeros mean the
        // user turned the corners off.
        e.settings.setSelectedProfile(c.before);
        e.settings.setSavedHotCorners(old);
        if (c.readFails)
            e.host.readAnswers.insert(br, CommandAnswer::failure());
        e.apply(Profile::presentation);
        const QMap<QString, qint64> expected = c.kept ? old : QMap<QString, qint64>();
        EXPECT_EQ(e.settings.savedHotCorners(), expected);
        // Default then writes back only what is still backed up.
        EXPECT_EQ(e.apply(Profile::default_).contains(write(tl, 2)), c.kept);
    }
}

// The engine over the desktop's own settings: the hot corner the user has
// when Presentation starts is the one Default brings back, however it was
// switched in the desktop's settings since the last time.
TEST(ProfileEngine, HotCornersRoundTripWithTheDesktopsOwnSetting)
{
    struct Case {
        const char* name;
        bool atStart;
        std::vector<bool> switchedTo;
    };
    const Case cases[] = {
        {"on throughout", true, {}},
        {"switched on after the first start", false, {true}},
        {"switched off after a round trip", true, {true, false}},
        {"switched off, then on again", true, {false, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testenv::installFakes();
        MemoryDesktop desktop;
        desktop.setHotCorner(c.atStart);
        // A real GSettingsCommandHost with its state file in a fresh temp dir, backed by the
        // in-memory desktop, so the engine's corner commands are translated into the desktop's own
        // hot-corner setting.
        platform::install<platform::CommandHost>(std::make_shared<platform::GSettingsCommandHost>(
            testenv::makeTempDir(QStringLiteral("dock")) + QStringLiteral("/dock.json"), testenv::scheduler(),
            desktop.backend));
        // Lets the host's start-up work run before the engine issues any command.
        testenv::scheduler().runPending();
        SettingsManager settings;
        const auto engine = std::make_shared<ProfileEngine>(settings);
        const auto roundTrip = [&](bool expected) {
            engine->applyProfile(Profile::presentation);
            testenv::scheduler().advance(1.2);
            EXPECT_FALSE(desktop.hotCorner()) << "Presentation clears it";
            engine->applyProfile(Profile::default_);
            testenv::scheduler().advance(1.2);
            EXPECT_EQ(desktop.hotCorner(), expected) << "Default brings back what the user had";
        };
        // The first round trip must bring back the setting the desktop started with. Each later
        // switch is made directly on the desktop, and the next round trip must restore that new
        // value.
        roundTrip(c.atStart);
        for (const bool on : c.switchedTo) {
            desktop.setHotCorner(on);
            roundTrip(on);
        }
    }
}

TEST(ProfileEngine, OnlyAReadOfAWholeNonZeroNumberEntersTheBackup)
{
    struct Case {
        const char* output;
        std::optional<qint64> value;
    };
    // Accepted: surrounding whitespace, a sign and zero. Rejected: empty, whitespace only, two
    // numbers, a fraction, hex, and a value too large for qint64. Zero parses as 0 but is still
    // never backed up.
    const Case cases[] = {
        {" 3\n", 3}, {"3", 3}, {"+7\n", 7}, {"-2\n", -2}, {"0\n", 0}, {"abc\n", std::nullopt}, {"", std::nullopt},
        {"\n", std::nullopt}, {"3 4", std::nullopt}, {"3.5", std::nullopt}, {"0x3", std::nullopt},
        {"99999999999999999999", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        EXPECT_EQ(ProfileEngine::cornerValue(QString::fromUtf8(c.output)), c.value);
    }

    Engine e;
    // Only tl yields a whole non-zero number; tr and bl do not parse and br is zero, so the backup
    // holds tl 3 alone.
    e.host.readAnswers = {{tl, CommandAnswer::success(" 3\n")}, {tr, CommandAnswer::success("letters\n")},
        {bl, CommandAnswer::success("")}, {br, CommandAnswer::success("0\n")}};
    e.apply(Profile::presentation);
    EXPECT_EQ(e.settings.savedHotCorners(), (QMap<QString, qint64>{{tl, 3}}));
}

TEST(ProfileEngine, ACornerThatCannotBeReadIsNeitherBackedUpNorReset)
{
    struct Case {
        const char* name;
        CommandAnswer answer;
    };
    // A default-constructed answer with started cleared stands for a command that never ran.
    CommandAnswer notStarted;
    notStarted.started = false;
    const Case cases[] = {
        {"the tool failed", CommandAnswer::failure()},
        {"it could not start", notStarted},
        {"its answer is no number", CommandAnswer::success("oops\n")},
        {"its answer is not UTF-8", CommandAnswer::success("\xff\xfe")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testenv::installFakes();
        Engine e;
        e.host.corners = {{tl, 5}, {tr, 6}};
        e.host.readAnswers.insert(tr, c.answer);
        // All four corners are still read, but tr drops out of the resets, so eight commands
        // become seven before the scroll write and restart.
        EXPECT_EQ(e.apply(Profile::presentation),
            (reads() + QStringList{write(tl, 0), write(bl, 0), write(br, 0), scroll(true), killDock}));
        // tr keeps its value 6 and is left out of the backup; tl 5 is saved as usual.
        EXPECT_EQ(e.host.corners.value(tr), 6);
        EXPECT_EQ(e.settings.savedHotCorners(), (QMap<QString, qint64>{{tl, 5}}));
        EXPECT_TRUE(testenv::logged("ControlCenter: Could not read wvous-tr-corner; leaving it as it is"));
    }
}

TEST(ProfileEngine, AStoredBackupOnlyEverWritesTheFourCorners)
{
    Engine e;
    // Only tl and br are corner names. The other two keys are logged and skipped, and none of
    // their text reaches a command. Negative values such as br -5 are written as given.
    e.settings.setSavedHotCorners({{tl, 2}, {"wvous-tl-corner -int 1; rm -rf ~", 3}, {"other", 9}, {br, -5}});
    const QStringList commands = e.apply(Profile::default_);
    EXPECT_EQ(commands, (QStringList{write(br, -5), write(tl, 2), scroll(false), killDock}));
    EXPECT_TRUE(testenv::logged(
        "ControlCenter: Ignoring unknown key in Hot Corner backup: \"wvous-tl-corner -int 1; rm -rf ~\""));
    EXPECT_TRUE(testenv::logged("ControlCenter: Ignoring unknown key in Hot Corner backup: \"other\""));
    EXPECT_TRUE(testenv::logged(
        "ControlCenter: Restoring Hot Corners: [\"wvous-br-corner\": -5, \"wvous-tl-corner\": 2]"));

    // A number the grammar cannot carry is refused by the host, never run otherwise.
    testenv::installFakes();
    Engine huge;
    // 1 << 40 is 1099511627776, a value the host's command grammar does not accept.
    huge.settings.setSavedHotCorners({{tl, 1LL << 40}});
    huge.apply(Profile::default_);
    // The host refuses the write, so tl never appears in its corners map.
    EXPECT_FALSE(huge.host.corners.contains(tl));
    EXPECT_TRUE(testenv::logged(
        "CommandHost: Refused a command outside its grammar: \"defaults write com.apple.dock wvous-tl-corner -int 1099511627776\""));

    // A stored backup that is not a dictionary of numbers restores nothing.
    testenv::installFakes();
    // The stored backup is a JSON list rather than a dictionary of numbers, so Default issues only
    // the scroll write and the restart.
    testenv::defaults().setData("kSavedHotCorners", "[1, 2]");
    Engine list;
    EXPECT_EQ(list.apply(Profile::default_), (QStringList{scroll(false), killDock}));
}

TEST(ProfileEngine, IsApplyingLastsTheDelayTheCommandsAndOneSecond)
{
    Engine e;
    int changes = 0;
    QObject::connect(e.engine.get(), &ProfileEngine::isApplyingChanged, [&] { ++changes; });
    // The flag rises at once, but no command runs and the selected profile stays Default until the
    // delay has passed.
    e.engine->applyProfile(Profile::presentation);
    EXPECT_TRUE(e.engine->isApplying());
    EXPECT_TRUE(e.host.commands.isEmpty());
    EXPECT_EQ(e.settings.selectedProfile(), Profile::default_);

    testenv::scheduler().advance(0.099);
    EXPECT_TRUE(e.host.commands.isEmpty());
    // At exactly 0.1 s the profile is switched and all 10 commands run: 4 reads, 4 resets, the
    // scroll write and the restart.
    testenv::scheduler().advance(0.001);
    EXPECT_EQ(e.settings.selectedProfile(), Profile::presentation);
    EXPECT_EQ(e.host.commands.size(), 10);
    EXPECT_TRUE(e.engine->isApplying());

    // The flag drops exactly one second after the commands ran, and it emits isApplyingChanged
    // twice in total, once on and once off.
    testenv::scheduler().advance(0.999);
    EXPECT_TRUE(e.engine->isApplying());
    testenv::scheduler().advance(0.001);
    EXPECT_FALSE(e.engine->isApplying());
    EXPECT_EQ(changes, 2);
}

TEST(ProfileEngine, RequestsInQuickSuccessionEachRunWholeAndInOrder)
{
    Engine e;
    e.host.corners = {{tl, 2}};
    // Ten taps a second, alternating.
    for (int i = 0; i < 10; ++i) {
        // Each request comes 0.1 s after the previous one, the same length as the delay, so
        // applications start back to back.
        e.engine->applyProfile(i % 2 ? Profile::default_ : Profile::presentation);
        testenv::scheduler().advance(0.1);
    }
    // Ten restarts, one per request, so no request was merged with another or skipped.
    EXPECT_EQ(e.host.dockRestarts, 10);
    // Five alternating rounds end on a Default that still restores tl 2, so the backup is never
    // overwritten by the zeros Presentation left behind.
    EXPECT_EQ(e.host.corners.value(tl), 2);
    EXPECT_EQ(e.settings.selectedProfile(), Profile::default_);
    // Every recorded command parses under the host's command grammar.
    for (const QString& command : e.host.commands)
        EXPECT_TRUE(platform::HostCommand::parse(command)) << command.toStdString();

    // The flag is a plain flag: the first reset clears it while the last is pending.
    e.engine->applyProfile(Profile::presentation);
    testenv::scheduler().advance(0.5);
    // Presentation's commands ran at 0.1 s and its reset is due at 1.1 s. This Default arrives at
    // 0.5 s, runs at 0.6 s and resets at 1.6 s. At 1.1 s the first reset already clears the flag
    // while the second is still pending.
    e.engine->applyProfile(Profile::default_);
    testenv::scheduler().advance(0.6);
    EXPECT_FALSE(e.engine->isApplying());
    testenv::scheduler().advance(1.0);
    EXPECT_FALSE(e.engine->isApplying());
}

TEST(ProfileEngine, AnApplicationFinishesAfterItsRequesterLetGo)
{
    SettingsManager settings;
    std::weak_ptr<ProfileEngine> weak;
    {
        auto engine = std::make_shared<ProfileEngine>(settings);
        weak = engine;
        engine->applyProfile(Profile::presentation);
    }
    // The engine's pending work keeps it alive after the only shared_ptr to it has gone out of
    // scope.
    EXPECT_FALSE(weak.expired());
    // 1.1 s covers the 0.1 s delay and the one-second window, after which nothing holds the
    // engine.
    testenv::scheduler().advance(1.1);
    EXPECT_EQ(settings.selectedProfile(), Profile::presentation);
    EXPECT_EQ(testenv::commandHost().dockRestarts, 1);
    EXPECT_TRUE(weak.expired());
}
