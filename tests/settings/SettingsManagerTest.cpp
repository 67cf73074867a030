/*
 * Checks how SettingsManager reads, writes, resets and reports its preferences against the fake
 * store from testenv::defaults() and the fake login-item service. Loading is checked key by key.
 * Each case installs the fakes, stores one value in one shape and builds a manager. It then
 * compares a getter with its expected value and checks that the stored value is untouched. Writes
 * are watched through the store's valueChanged signal and through the manager's own change
 * signals, so assertions count both the announcement and the write. The login switch is judged by
 * the fake service's status and its register/unregister call list rather than by the store.
 */
#include "FakeLoginItems.h"
#include "TestPlatform.h"

#include "platform/Defaults.h"
#include "settings/SettingsManager.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QSignalSpy>

#include <functional>

#include <gtest/gtest.h>

using Action = SettingsManager::BoxClickAction;
using Ear = SettingsManager::NotchHotCornerAction;
using Size = SettingsManager::MirrorSize;

namespace {

// Wraps the text as raw bytes, so the case stores a data blob. The cases that pass a QString
// instead check that JSON held as text is not decoded.
QByteArray json(const char* text)
{
    return QByteArray(text);
}

// The order buttonOrder() gives for an empty store. It is also the fallback when the stored value
// is not a list of strings, such as a list holding a number or a single text.
QStringList defaultOrder()
{
    return {"mirror", "clock", "box", "calendar", "control"};
}

// One loading case: the key is stored with the value in the form given. The read function then
// reduces a getter to a QVariant, so getters of different types compare through one check.
struct LoadCase {
    const char* name;
    QString key;
    QVariant stored; // invalid: the key is missing
    std::function<QVariant(const SettingsManager&)> read;
    QVariant expected;
};

} // namespace

TEST(SettingsManagerLoad, EachStorageFormTakesTheStoredValueOrItsDefault)
{
    const auto homeSearch = [](const SettingsManager& s) { return QVariant(s.homeSearchDelay()); };
    const auto clearOnExit = [](const SettingsManager& s) { return QVariant(s.clearBoxOnExit()); };
    const auto showMirror = [](const SettingsManager& s) { return QVariant(s.showMirrorButton()); };
    const auto order = [](const SettingsManager& s) { return QVariant(s.buttonOrder()); };
    const auto single = [](const SettingsManager& s) { return QVariant(int(s.boxSingleClickAction())); };
    const auto mirror = [](const SettingsManager& s) { return QVariant(int(s.mirrorSize())); };
    const auto corners = [](const SettingsManager& s) { return QVariant(s.savedHotCorners().size()); };
    const auto clockMode = [](const SettingsManager& s) { return QVariant(s.defaultClockMode()); };
    const auto city = [](const SettingsManager& s) { return QVariant(s.selectedCity().name); };
    const auto presets = [](const SettingsManager& s) { return QVariant::fromValue(s.timerPresets()); };
    // Counts the modes map. A stored map with a non-Boolean value is replaced by the three-mode
    // default, while a valid one-entry map gives one entry.
    const auto modes = [](const SettingsManager& s) { return QVariant(s.enabledClockModes().size()); };
    const auto scale = [](const SettingsManager& s) { return QVariant(s.windowScale()); };
    const auto alarms = [](const SettingsManager& s) { return QVariant(s.internalAlarms().size()); };

    // Worked examples: a stored order of box, mirror gains calendar and control at its end but not
    // clock. An order of x, x, control keeps the unknown and repeated names and appends only
    // calendar. A list holding a number falls back to the whole default. A number key stored as
    // text or as a Boolean gets its default, while a stored 0.0 stays 0. Choices must match their
    // raw text, and an unknown text gives the default. Hot corners need integer JSON values. A
    // city needs lat and long but tolerates extra keys, and an alarm list with one bad entry is
    // dropped whole.
    const LoadCase cases[] = {
        {"number missing", "kHomeSearchDelay", {}, homeSearch, 30.0},
        {"number zero stays zero", "kHomeSearchDelay", 0.0, homeSearch, 0.0},
        {"number as text", "kHomeSearchDelay", QString("5"), homeSearch, 30.0},
        {"number as Boolean", "kHomeSearchDelay", true, homeSearch, 30.0},
        {"number unlimited", "kWindowScale", 7.0, scale, 7.0},
        {"negative scale kept", "kWindowScale", -1.0, scale, -1.0},
        {"clear on exit missing", "kBoxClearOnExit", {}, clearOnExit, false},
        {"clear on exit stored", "kBoxClearOnExit", true, clearOnExit, true},
        {"switch missing", "kShowMirrorButton", {}, showMirror, true},
        {"switch false stays", "kShowMirrorButton", false, showMirror, false},
        {"switch as number", "kShowMirrorButton", 0.0, showMirror, true},
        {"order migrated", "kButtonOrder", QStringList{"box", "mirror"}, order,
            QStringList{"box", "mirror", "calendar", "control"}},
        {"order empty", "kButtonOrder", QStringList{}, order, QStringList{"calendar", "control"}},
        {"order with a number", "kButtonOrder", QVariantList{"box", 3.0}, order, defaultOrder()},
        {"order keeps unknown and repeats", "kButtonOrder", QStringList{"x", "x", "control"}, order,
            QStringList{"x", "x", "control", "calendar"}},
        {"order as text", "kButtonOrder", QString("box"), order, defaultOrder()},
        {"choice missing", "kBoxSingleClickAction", {}, single, int(Action::select)},
        {"choice unknown", "kBoxSingleClickAction", QString("Explode"), single, int(Action::select)},
        {"choice stored", "kBoxSingleClickAction", QString("Copy File"), single, int(Action::copy)},
        {"mirror unknown", "kMirrorSize", QString("Huge"), mirror, int(Size::xl)},
        {"mirror stored", "kMirrorSize", QString("2XL (Large)"), mirror, int(Size::xxl)},
        {"corners not ints", "kSavedHotCorners", json(R"({"a":1.5})"), corners, 0},
        {"corners Boolean", "kSavedHotCorners", json(R"({"a":true})"), corners, 0},
        {"corners array", "kSavedHotCorners", json(R"([1])"), corners, 0},
        {"corners as text", "kSavedHotCorners", QString(R"({"a":1})"), corners, 0},
        {"corners stored", "kSavedHotCorners", json(R"({"wvous-tl-corner":2,"wvous-br-corner":14})"), corners, 2},
        {"text taken unchanged", "kDefaultClockMode", QString("Banana"), clockMode, QString("Banana")},
        {"text missing", "kDefaultClockMode", {}, clockMode, QString("Clock")},
        {"city missing", "kSelectedCity", {}, city, QString("Cupertino (Default)")},
        {"city without long", "kSelectedCity", json(R"({"id":"Tokyo","name":"Tokyo","lat":35})"), city,
            QString("Cupertino (Default)")},
        {"city extra key", "kSelectedCity", json(R"({"id":"X","name":"Xville","lat":1,"long":2,"tz":"UTC"})"),
            city, QString("Xville")},
        {"number list mixed", "kTimerPresets", QVariantList{60.0, "a"}, presets,
            QVariant::fromValue(QList<double>{60, 300, 600, 1500})},
        {"number list stored", "kTimerPresets", QVariantList{5.0}, presets, QVariant::fromValue(QList<double>{5})},
        {"modes not Booleans", "kEnabledClockModes", json(R"({"Clock":1})"), modes, 3},
        {"modes stored", "kEnabledClockModes", json(R"({"Clock":false})"), modes, 1},
        {"alarms stored", "kInternalAlarms", json("[0, 1.5]"), alarms, 2},
        {"alarms broken", "kInternalAlarms", json("[0, \"x\"]"), alarms, 0},
    };
    for (const auto& c : cases) {
        testenv::installFakes();
        if (c.stored.isValid())
            testenv::defaults().setObject(c.key, c.stored);
        // The stored value is read back before the manager exists. The comparison after loading
        // therefore catches any rewrite, including one that would replace an invalid value with
        // its default.
        const QVariant before = testenv::defaults().object(c.key);
        SettingsManager s;
        EXPECT_EQ(c.read(s), c.expected) << c.name;
        EXPECT_EQ(testenv::defaults().object(c.key), before) << c.name << ": loading never rewrites the store";
    }
}

// With nothing stored, constructing a manager writes no key: the spy counts valueChanged and the
// key list stays empty. Each getter then yields its built-in default.
TEST(SettingsManagerLoad, EmptyStoreGivesDefaultsAndWritesNothing)
{
    QSignalSpy writes(&testenv::defaults(), &platform::Defaults::valueChanged);
    SettingsManager s;
    EXPECT_EQ(writes.count(), 0);
    EXPECT_TRUE(testenv::defaults().keys().isEmpty());
    EXPECT_EQ(s.selectedProfile(), SettingsManager::AppProfile::default_);
    EXPECT_EQ(s.homeEmptyDelay(), 0);
    EXPECT_EQ(s.settingsDelay(), 3);
    EXPECT_EQ(s.mirrorDelay(), 1);
    EXPECT_EQ(s.boxDelay(), 60);
    EXPECT_EQ(s.boxEmptyDelay(), 0.5);
    EXPECT_EQ(s.boxRetentionHours(), 8);
    EXPECT_EQ(s.windowScale(), 1.0);
    EXPECT_EQ(s.buttonOrder(), defaultOrder());
    EXPECT_EQ(s.boxDoubleClickAction(), Action::copy);
    EXPECT_EQ(s.leftNotchAction(), Ear::none);
    EXPECT_EQ(s.clockModeOrder(), QStringList({"Clock", "Timer", "Stopwatch"}));
    EXPECT_EQ(s.selectedCity().id, QStringLiteral("Current"));
    EXPECT_TRUE(s.presentationDisableHotCorners());
    EXPECT_TRUE(s.presentationFlipScrolling());
    EXPECT_TRUE(s.presentationForceDelay());
    EXPECT_FALSE(s.defaultRestoreScrolling());
    EXPECT_TRUE(s.enableHUD() && s.enableHUDVolume() && s.enableHUDBrightness() && s.enableHUDKeyboard());
    EXPECT_TRUE(s.enableHotZones());
    EXPECT_EQ(s.demoTrigger(), 0);
    EXPECT_FALSE(s.launchAtLogin());
}

// The enableHotZones key takes its default from the older kEnableHotZones key: a false there reads
// as off until the setter writes the new key. After that, a fresh manager reads true from the new
// key while the old key still holds false.
TEST(SettingsManagerLoad, HotZonesDefaultComesFromTheOldKeyUntilAssigned)
{
    testenv::defaults().setBool("kEnableHotZones", false);
    {
        SettingsManager s;
        EXPECT_FALSE(s.enableHotZones());
        s.setEnableHotZones(true);
        EXPECT_TRUE(s.enableHotZones());
    }
    SettingsManager later;
    EXPECT_TRUE(later.enableHotZones());
    EXPECT_EQ(testenv::defaults().boolean("kEnableHotZones"), false) << "the old key is never written";
}

// enableHUD, selectedProfile and enableHUDVolume are read from the store at every call rather than
// cached, and their setters emit no changed signal.
TEST(SettingsManagerViewStorage, ReadsThroughAndAnnouncesNothing)
{
    SettingsManager s;
    QSignalSpy changed(&s, &SettingsManager::changed);
    s.setEnableHUD(false);
    s.setSelectedProfile(SettingsManager::AppProfile::presentation);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(testenv::defaults().boolean("enableHUD"), false);
    EXPECT_EQ(testenv::defaults().string("selectedProfile"), QStringLiteral("Presentation"));
    // Another writer of the key is seen at the next read.
    testenv::defaults().setBool("enableHUD", true);
    EXPECT_TRUE(s.enableHUD());
    testenv::defaults().setString("selectedProfile", "presentation");
    // The profile text must match exactly, so the lowercase presentation is no profile and reads
    // as default_.
    EXPECT_EQ(s.selectedProfile(), SettingsManager::AppProfile::default_);
    testenv::defaults().setDouble("enableHUDVolume", 0);
    // A number stored under a Boolean key is the wrong type, so the getter gives its default of
    // true instead of reading 0 as false.
    EXPECT_TRUE(s.enableHUDVolume());
}

// Setters compare nothing with the old value. Assigning the same 1.0 twice gives two changed
// signals, two windowScaleChanged signals and two store writes.
TEST(SettingsManagerWrite, EveryAssignmentAnnouncesAndWritesEvenWhenUnchanged)
{
    SettingsManager s;
    QSignalSpy changed(&s, &SettingsManager::changed);
    QSignalSpy scaleChanged(&s, &SettingsManager::windowScaleChanged);
    QSignalSpy writes(&testenv::defaults(), &platform::Defaults::valueChanged);
    s.setWindowScale(1.0);
    s.setWindowScale(1.0);
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(scaleChanged.count(), 2);
    EXPECT_EQ(writes.count(), 2);
    EXPECT_EQ(testenv::defaults().number("kWindowScale"), 1.0);
}

// The getter returns the migrated order box, mirror, calendar, control. Appending clock and
// assigning the list stores that whole five-entry list in one write, and loading had written
// nothing before it.
TEST(SettingsManagerWrite, InPlaceListEditWritesTheWholeListOnce)
{
    testenv::defaults().setStringList("kButtonOrder", {"box", "mirror"});
    SettingsManager s;
    QSignalSpy writes(&testenv::defaults(), &platform::Defaults::valueChanged);
    auto order = s.buttonOrder();
    order.append("clock");
    s.setButtonOrder(order);
    EXPECT_EQ(writes.count(), 1);
    EXPECT_EQ(testenv::defaults().stringArray("kButtonOrder"),
        QStringList({"box", "mirror", "calendar", "control", "clock"}));
}

// Each setter writes the shape the loader reads. Choices are stored as their raw text, Booleans
// and number lists directly, and maps and the city as JSON data that the static decoders read
// back.
TEST(SettingsManagerWrite, EachFormWritesItsStoredShape)
{
    SettingsManager s;
    auto& d = testenv::defaults();
    s.setBoxDoubleClickAction(Action::reveal);
    s.setClearBoxOnExit(true);
    s.setTimerPresets({30});
    // The second value is above the range where a double holds every integer exactly, so passing
    // it through a double would change it.
    s.setSavedHotCorners({{"wvous-tl-corner", 5}, {"big", 9007199254740993LL}});
    s.setEnabledClockModes({{"Timer", false}});
    s.setSelectedCity(SettingsManager::availableCities()[0]);
    s.setDefaultClockMode("Timer");
    EXPECT_EQ(d.string("kBoxDoubleClickAction"), QStringLiteral("Show in Finder"));
    EXPECT_EQ(d.boolean("kBoxClearOnExit"), true);
    EXPECT_EQ(d.numberArray("kTimerPresets"), QList<double>({30}));
    EXPECT_EQ(d.string("kDefaultClockMode"), QStringLiteral("Timer"));
    // The decoder's result is checked with ASSERT_TRUE before it is dereferenced, so a decoding
    // failure stops the test instead of reading an empty result.
    const auto corners = SettingsManager::hotCornersFromJson(*d.data("kSavedHotCorners"));
    ASSERT_TRUE(corners);
    EXPECT_EQ(corners->value("big"), 9007199254740993LL) << "64-bit values survive exactly";
    EXPECT_EQ(QJsonDocument::fromJson(*d.data("kEnabledClockModes")).object().value("Timer"), QJsonValue(false));
    EXPECT_EQ(SettingsManager::cityFromJson(*d.data("kSelectedCity"))->name, QStringLiteral("Berlin"));

    // Everything reads back the same on the next start.
    SettingsManager again;
    EXPECT_EQ(again.savedHotCorners(), s.savedHotCorners());
    EXPECT_EQ(again.selectedCity(), s.selectedCity());
    EXPECT_EQ(again.boxDoubleClickAction(), Action::reveal);
}

// The instant one and a half seconds after the reference moment is stored as the JSON number 1.5,
// so fractions of a second survive.
TEST(SettingsManagerWrite, DatesAreSecondsSince2001)
{
    SettingsManager s;
    s.setInternalAlarms({QDateTime(QDate(2001, 1, 1), QTime(0, 0, 1, 500), Qt::UTC)});
    EXPECT_EQ(*testenv::defaults().data("kInternalAlarms"), QByteArray("[1.5]"));
}

// demoTrigger and demoStep live only in memory. The increment emits demoTriggerChanged once and
// reads back 1, yet the store gains no key.
TEST(SettingsManagerWrite, CountersAnnounceButAreNotStored)
{
    SettingsManager s;
    QSignalSpy trigger(&s, &SettingsManager::demoTriggerChanged);
    s.setDemoTrigger(s.demoTrigger() + 1);
    s.setDemoStep(3);
    EXPECT_EQ(trigger.count(), 1);
    EXPECT_EQ(s.demoTrigger(), 1);
    EXPECT_TRUE(testenv::defaults().keys().isEmpty());
}

// Values inside and outside the reset list are set first. The connection is made only afterwards,
// so the written set collects just the keys resetDefaults writes.
TEST(SettingsManagerReset, ResetsItsListAndLeavesTheRest)
{
    SettingsManager s;
    s.setButtonOrder({"box"});
    s.setMirrorSize(Size::xxxl);
    s.setSavedHotCorners({{"wvous-tl-corner", 2}});
    s.setWindowScale(1.7);
    s.setShowCalendarButton(false);
    s.setSelectedCity(SettingsManager::availableCities()[0]);
    QSet<QString> written;
    QObject::connect(&testenv::defaults(), &platform::Defaults::valueChanged,
        [&](const QString& key) { written.insert(key); });
    s.resetDefaults();
    // Button order, mirror size, hot corners and the calendar button are outside the reset list
    // and keep their assigned values. windowScale and the city return to their defaults.
    EXPECT_EQ(s.buttonOrder(), QStringList({"box"}));
    EXPECT_EQ(s.mirrorSize(), Size::xxxl);
    EXPECT_EQ(s.savedHotCorners().value("wvous-tl-corner"), 2);
    EXPECT_FALSE(s.showCalendarButton());
    EXPECT_EQ(s.windowScale(), 1.0);
    EXPECT_EQ(s.selectedCity().id, QStringLiteral("Current"));
    // The exact set of keys resetDefaults writes; a missing key or an extra one fails the
    // comparison.
    const QSet<QString> expected{"kHomeEmptyDelay", "kHomeSearchDelay", "kMusicDelay", "kSettingsDelay",
        "kMirrorDelay", "kClockDelay", "kBoxDelay", "kBoxEmptyDelay", "kShowMirrorButton", "kShowClockButton",
        "kShowBoxButton", "kBoxClipboardEnabled", "kBoxClearOnExit", "kShowMediaRow", "enableHUD", "enableHotZones",
        "kLeftNotchAction", "kRightNotchAction", "kUseWaveformForDictation", "kSearchGoogle", "kSearchFiles",
        "kSearchSystem", "kWindowScale", "kClockModeOrder", "kDefaultClockMode", "kEnabledClockModes",
        "kShowSunriseSunset", "kTimerPresets", "kSelectedCity"};
    EXPECT_EQ(written, expected);
}

// launchAtLogin follows the fake service's status: enabled reads as on, and requiresApproval reads
// as off.
TEST(SettingsManagerLoginItem, ReflectsTheRegistrationAndNeverShowsAFailedSwitchAsOn)
{
    auto& items = testenv::loginItems();
    items.status_ = platform::LoginItems::Status::enabled;
    {
        SettingsManager s;
        EXPECT_TRUE(s.launchAtLogin());
    }
    items.status_ = platform::LoginItems::Status::requiresApproval;
    SettingsManager s;
    EXPECT_FALSE(s.launchAtLogin()) << "awaiting approval reads as off";

    // The registration is recorded in the fake's call list, and the switch reads on afterwards.
    s.setLaunchAtLogin(true);
    EXPECT_TRUE(s.launchAtLogin());
    EXPECT_EQ(items.calls, QStringList({"register"}));

    // With the fake set to fail, unregistering logs an error line carrying the fake's message.
    items.failure = QStringLiteral("Operation not permitted");
    s.setLaunchAtLogin(false);
    EXPECT_TRUE(testenv::logged("LoginItemManager: Error setting login item: Operation not permitted"));
    EXPECT_TRUE(s.launchAtLogin()) << "still registered, so the switch stays on";

    // Registering while the fake status stays notRegistered still calls the service, yet the
    // switch reads off.
    items.status_ = platform::LoginItems::Status::notRegistered;
    QSignalSpy changed(&s, &SettingsManager::launchAtLoginChanged);
    s.setLaunchAtLogin(true);
    EXPECT_FALSE(s.launchAtLogin());
    EXPECT_EQ(changed.count(), 2) << "the assignment, then the real state";
    EXPECT_EQ(items.calls, QStringList({"register", "unregister", "register"}));
}

// Turning the switch off calls unregister even though nothing was registered. The setter does not
// skip the call based on the current status.
TEST(SettingsManagerLoginItem, UnregisteringWhenNeverRegisteredStillCallsTheService)
{
    auto& items = testenv::loginItems();
    SettingsManager s;
    s.setLaunchAtLogin(false);
    EXPECT_EQ(items.calls, QStringList({"unregister"}));
    EXPECT_FALSE(s.launchAtLogin());
}
