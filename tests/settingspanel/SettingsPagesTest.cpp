/*
 * Drives the settings panel the way a user does, through the SettingsTest fixture's shown stage,
 * fresh SettingsManager and HardwareMonitor. It checks what each control writes to the fake store
 * and what it then displays. Controls are found by object name after their tab is selected and are
 * clicked through mouse events on the stage's viewport. Results are judged by the manager's
 * getters or by the key list of testenv::defaults(). The static helpers behind the displays,
 * zoomText, formatTime, moved and testLevel, are checked separately against worked tables. The two
 * LaunchAtLogin tests install an XdgAutostart service over a temporary folder before building
 * their own manager, so the switch creates and removes a real file.
 */
#include "SettingsFixture.h"

#include "FakeLoginItems.h"

#include "platform/Defaults.h"
#include "platform/NotificationCenter.h"
#include "platform/Platform.h"
#include "platform/XdgAutostart.h"
#include "settingspanel/BoxSettingsView.h"
#include "settingspanel/ClockSettingsView.h"
#include "settingspanel/HUDSettingsView.h"
#include "settingspanel/HomeSettingsView.h"
#include "settingspanel/SearchSettingsView.h"
#include "settingspanel/SettingsSection.h"
#include "settingspanel/TimerSettingRow.h"
#include "ui/Picker.h"
#include "ui/Popup.h"
#include "ui/Slider.h"
#include "ui/Symbol.h"
#include "ui/Text.h"
#include "ui/Toggle.h"

#include <QFile>
#include <QLocale>
#include <QSignalSpy>

#include <clocale>
#include <cmath>
#include <limits>

using SM = SettingsManager;

namespace {

// Non-finite inputs for the formatters and views; each table below maps them to a finite display
// or step.
const double notANumber = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();

} // namespace

// Adds helpers over the fixture that act on named controls of the page currently shown.
class SettingsPages : public SettingsTest {
public:
    // Opens the picker with a click and clicks its entry.
    void pick(const QString& picker, int index)
    {
        auto* p = find<ui::Picker>(picker);
        ASSERT_TRUE(p);
        // The click opens the picker's menu as a separate item tree. Its entries are therefore
        // looked up under menu() by the name <picker>.item.<index>, where the index follows the
        // picker's item order.
        click(p);
        ASSERT_TRUE(p->menu()) << picker.toStdString() << ": the menu opens";
        auto* entry = testenv::findItem<ui::View>(p->menu(), picker + QStringLiteral(".item.") + QString::number(index));
        ASSERT_TRUE(entry);
        QTest::mouseClick(stage.view.viewport(), Qt::LeftButton, {}, stage.at(entry, entry->rect().center()));
        // Pending deferred deletions are processed so the closed menu is gone before menu() is
        // checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(p->menu()) << "the menu closes";
    }
    // Clicks a button of a timer row.
    void step(const QString& row, const char* button)
    {
        // Rows are found by their own name, and their buttons are named TimerSettingRow.plus and
        // TimerSettingRow.minus.
        auto* r = find<TimerSettingRow>(row);
        ASSERT_TRUE(r);
        click(testenv::findItem<ui::Button>(r, QStringLiteral("TimerSettingRow.") + QString::fromLatin1(button)));
    }
    QString text(const QString& name) { return find<ui::Text>(name)->text(); }
    // The star symbol inside a mode's default button: its symbol name is star.fill for the default
    // mode and star otherwise.
    ui::Symbol* star(const QString& mode)
    {
        return testenv::findItem<ui::Symbol>(find<ui::Button>(QStringLiteral("clockMode.") + mode + QStringLiteral(".default")),
            QStringLiteral("ModeRow.star"));
    }
    QString timerText(const QString& row) { return find<TimerSettingRow>(row)->valueText()->text(); }
};

// Each control writes the one preference it stands for, through the store, and then shows what the store holds.
TEST_F(SettingsPages, EveryControlWritesItsOwnPreference)
{
    using Act = std::function<void(SettingsPages&)>;
    // Each builder returns a closure over the control name, so every table row holds an action of
    // the same type.
    const auto toggle = [](const char* name) {
        return Act([name](SettingsPages& t) { t.click(t.find<ui::Toggle>(QString::fromLatin1(name))); });
    };
    const auto pick = [](const char* name, int index) { return Act([=](SettingsPages& t) { t.pick(QString::fromLatin1(name), index); }); };
    const auto plus = [](const char* row) { return Act([row](SettingsPages& t) { t.step(QString::fromLatin1(row), "plus"); }); };
    const auto minus = [](const char* row) { return Act([row](SettingsPages& t) { t.step(QString::fromLatin1(row), "minus"); }); };
    const auto press = [](const char* name) {
        return Act([name](SettingsPages& t) { t.click(t.find<ui::Button>(QString::fromLatin1(name))); });
    };
    // One control per row: the tab to show, the action, and the only store key it may add. The key
    // is null for the login switch, which goes to the login service instead of the store. The last
    // field checks the manager afterwards.
    const struct {
        const char* tab;
        const char* control;
        Act act;
        const char* key;
        std::function<bool(const SM&)> holds;
    } cases[] = {
        {"Home", "launchAtLogin", toggle("launchAtLogin"), nullptr, [](const SM& s) { return s.launchAtLogin(); }},
        {"Home", "leftNotchAction", pick("leftNotchAction", 6), "kLeftNotchAction",
            [](const SM& s) { return s.leftNotchAction() == SM::NotchHotCornerAction::settings; }},
        {"Home", "rightNotchAction", pick("rightNotchAction", 0), "kRightNotchAction",
            [](const SM& s) { return s.rightNotchAction() == SM::NotchHotCornerAction::calendar; }},
        {"Home", "homeEmptyDelay", plus("homeEmptyDelay"), "kHomeEmptyDelay", [](const SM& s) { return s.homeEmptyDelay() == 0.5; }},
        {"Home", "homeSearchDelay", minus("homeSearchDelay"), "kHomeSearchDelay", [](const SM& s) { return s.homeSearchDelay() == 29.5; }},
        {"Home", "settingsDelay", plus("settingsDelay"), "kSettingsDelay", [](const SM& s) { return s.settingsDelay() == 3.5; }},
        {"Home", "enableHotZones", toggle("enableHotZones"), "enableHotZones", [](const SM& s) { return !s.enableHotZones(); }},
        {"Home", "useWaveformForDictation", toggle("useWaveformForDictation"), "kUseWaveformForDictation",
            [](const SM& s) { return !s.useWaveformForDictation(); }},
        {"Media", "showMediaRow", toggle("showMediaRow"), "kShowMediaRow", [](const SM& s) { return !s.showMediaRow(); }},
        {"Media", "musicDelay", plus("musicDelay"), "kMusicDelay", [](const SM& s) { return s.musicDelay() == 0.5; }},
        {"Mirror", "showMirrorButton", toggle("showMirrorButton"), "kShowMirrorButton", [](const SM& s) { return !s.showMirrorButton(); }},
        {"Mirror", "mirrorSize", pick("mirrorSize", 2), "kMirrorSize",
            [](const SM& s) { return s.mirrorSize() == SM::MirrorSize::xxxl; }},
        {"Mirror", "mirrorDelay", minus("mirrorDelay"), "kMirrorDelay", [](const SM& s) { return s.mirrorDelay() == 0.5; }},
        {"Clock", "clockMode.Timer.enabled", toggle("clockMode.Timer.enabled"), "kEnabledClockModes",
            [](const SM& s) { return s.enabledClockModes().value(QStringLiteral("Timer"), true) == false; }},
        {"Clock", "clockMode.Stopwatch.default", press("clockMode.Stopwatch.default"), "kDefaultClockMode",
            [](const SM& s) { return s.defaultClockMode() == QLatin1String("Stopwatch"); }},
        {"Clock", "clockDelay", plus("clockDelay"), "kClockDelay", [](const SM& s) { return s.clockDelay() == 3.5; }},
        {"Clock", "selectedCity", pick("selectedCity", 0), "kSelectedCity",
            [](const SM& s) { return s.selectedCity().id == QLatin1String("Berlin"); }},
        {"Clock", "showSunriseSunset", toggle("showSunriseSunset"), "kShowSunriseSunset", [](const SM& s) { return !s.showSunriseSunset(); }},
        {"Box", "showBoxButton", toggle("showBoxButton"), "kShowBoxButton", [](const SM& s) { return !s.showBoxButton(); }},
        {"Box", "boxDelay", minus("boxDelay"), "kBoxDelay", [](const SM& s) { return s.boxDelay() == 59.5; }},
        {"Box", "boxEmptyDelay", plus("boxEmptyDelay"), "kBoxEmptyDelay", [](const SM& s) { return s.boxEmptyDelay() == 1.0; }},
        {"Box", "boxSingleClickAction", pick("boxSingleClickAction", 4), "kBoxSingleClickAction",
            [](const SM& s) { return s.boxSingleClickAction() == SM::BoxClickAction::none; }},
        {"Box", "boxDoubleClickAction", pick("boxDoubleClickAction", 0), "kBoxDoubleClickAction",
            [](const SM& s) { return s.boxDoubleClickAction() == SM::BoxClickAction::open; }},
        {"Box", "enableClipboardBox", toggle("enableClipboardBox"), "kBoxClipboardEnabled", [](const SM& s) { return !s.enableClipboardBox(); }},
        {"Box", "clearBoxOnExit", toggle("clearBoxOnExit"), "kBoxClearOnExit", [](const SM& s) { return s.clearBoxOnExit(); }},
        {"Search", "searchGoogle", toggle("searchGoogle"), "kSearchGoogle", [](const SM& s) { return !s.searchGoogle(); }},
        {"Search", "searchFiles", toggle("searchFiles"), "kSearchFiles", [](const SM& s) { return !s.searchFiles(); }},
        {"Search", "searchSystem", toggle("searchSystem"), "kSearchSystem", [](const SM& s) { return !s.searchSystem(); }},
        {"HUD", "enableHUDVolume", toggle("enableHUDVolume"), "enableHUDVolume", [](const SM& s) { return !s.enableHUDVolume(); }},
        {"HUD", "enableHUDBrightness", toggle("enableHUDBrightness"), "enableHUDBrightness",
            [](const SM& s) { return !s.enableHUDBrightness(); }},
        {"HUD", "enableHUDKeyboard", toggle("enableHUDKeyboard"), "enableHUDKeyboard", [](const SM& s) { return !s.enableHUDKeyboard(); }},
        {"HUD", "enableHUD", toggle("enableHUD"), "enableHUD", [](const SM& s) { return !s.enableHUD(); }},
    };
    // Worked steps: plus on homeEmptyDelay moves 0 to 0.5, and minus on homeSearchDelay moves 30
    // to 29.5. Entry 6 of leftNotchAction is settings, the seventh notch action, and entry 2 of
    // mirrorSize is xxxl.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.control);
        select(QString::fromLatin1(c.tab));
        // Keys present before the action are removed one by one from the list after it, leaving
        // only the keys the action added. Each row therefore names a key no earlier row writes.
        const QStringList before = testenv::defaults().keys();
        c.act(*this);
        EXPECT_TRUE(c.holds(settings));
        QStringList written = testenv::defaults().keys();
        for (const QString& k : before)
            written.removeOne(k);
        EXPECT_EQ(written, c.key ? QStringList{QString::fromLatin1(c.key)} : QStringList()) << "only its own key is written";
    }
}

// On a fresh store each page shows the defaults: a delay of 0 shows Inst., and a box delay of 60
// seconds shows 1.0m. The mirror picker is titled with its first size, and the Clock mode carries
// the filled star.
TEST_F(SettingsPages, AFreshStoreShowsTheDefaultsOnEveryPage)
{
    EXPECT_FALSE(find<ui::Toggle>(QStringLiteral("launchAtLogin"))->isOn());
    EXPECT_EQ(text(QStringLiteral("windowScale.text")), "100%");
    EXPECT_TRUE(find<ui::Toggle>(QStringLiteral("enableHotZones"))->isOn());
    EXPECT_EQ(find<ui::Picker>(QStringLiteral("leftNotchAction"))->title()->text(), "None");
    EXPECT_EQ(find<ui::Picker>(QStringLiteral("rightNotchAction"))->items(),
        QStringList({"Calendar", "Clock", "Control Center", "Box", "Mirror", "Smart (Player/Mirror)", "Settings", "None"}));
    EXPECT_EQ(timerText(QStringLiteral("homeEmptyDelay")), "Inst.");
    EXPECT_EQ(timerText(QStringLiteral("homeSearchDelay")), "30.0s");
    EXPECT_EQ(timerText(QStringLiteral("settingsDelay")), "3.0s");

    select(QStringLiteral("Media"));
    EXPECT_EQ(timerText(QStringLiteral("musicDelay")), "Inst.");
    select(QStringLiteral("Mirror"));
    EXPECT_EQ(find<ui::Picker>(QStringLiteral("mirrorSize"))->items(), QStringList({"XL (Standard)", "2XL (Large)", "3XL (Huge)"}));
    EXPECT_EQ(find<ui::Picker>(QStringLiteral("mirrorSize"))->title()->text(), "XL (Standard)");
    EXPECT_EQ(timerText(QStringLiteral("mirrorDelay")), "1.0s");
    auto* untitled = find<SettingsSection>(QStringLiteral("SettingsSection"));
    EXPECT_FALSE(untitled->caption()) << "the first mirror card has no caption";
    EXPECT_EQ(untitled->card()->geometry().top(), 0) << "and no gap above it";

    select(QStringLiteral("Clock"));
    for (const char* mode : {"Clock", "Timer", "Stopwatch"})
        EXPECT_TRUE(find<ui::Toggle>(QStringLiteral("clockMode.%1.enabled").arg(mode))->isOn()) << mode;
    EXPECT_EQ(star(QStringLiteral("Clock"))->name(), "star.fill");
    EXPECT_EQ(star(QStringLiteral("Timer"))->name(), "star");
    EXPECT_EQ(timerText(QStringLiteral("clockDelay")), "3.0s");
    EXPECT_EQ(find<ui::Picker>(QStringLiteral("selectedCity"))->title()->text(), "Cupertino (Default)");

    select(QStringLiteral("Box"));
    EXPECT_EQ(timerText(QStringLiteral("boxDelay")), "1.0m");
    EXPECT_EQ(timerText(QStringLiteral("boxEmptyDelay")), "0.5s");
    EXPECT_EQ(text(QStringLiteral("boxRetentionHours.text")), "8h");
    EXPECT_EQ(find<ui::Slider>(QStringLiteral("boxRetentionHours"))->value(), 8);
    EXPECT_EQ(find<ui::Picker>(QStringLiteral("boxSingleClickAction"))->title()->text(), "Select");
    EXPECT_EQ(find<ui::Picker>(QStringLiteral("boxDoubleClickAction"))->title()->text(), "Copy File");
    EXPECT_FALSE(find<ui::Toggle>(QStringLiteral("clearBoxOnExit"))->isOn());
    EXPECT_TRUE(testenv::defaults().keys().isEmpty()) << "showing writes nothing";
}

// Hiding a row through its switch leaves its preference alone. When the rows return, the notch
// picker still shows Box and the city picker Tokyo.
TEST_F(SettingsPages, ConditionalRowsFollowTheirSwitchesAndKeepTheirChoices)
{
    settings.setLeftNotchAction(SM::NotchHotCornerAction::box);
    auto* left = find<ui::View>(QStringLiteral("leftNotchAction.row"));
    click(find<ui::Toggle>(QStringLiteral("enableHotZones")));
    EXPECT_FALSE(left->isVisible());
    click(find<ui::Toggle>(QStringLiteral("enableHotZones")));
    EXPECT_TRUE(left->isVisible());
    EXPECT_EQ(find<ui::Picker>(QStringLiteral("leftNotchAction"))->title()->text(), "Box");

    select(QStringLiteral("Clock"));
    settings.setSelectedCity(SM::availableCities().at(12));
    auto* city = find<ui::View>(QStringLiteral("selectedCity.row"));
    click(find<ui::Toggle>(QStringLiteral("showSunriseSunset")));
    EXPECT_FALSE(city->isVisible());
    click(find<ui::Toggle>(QStringLiteral("showSunriseSunset")));
    EXPECT_TRUE(city->isVisible());
    EXPECT_EQ(find<ui::Picker>(QStringLiteral("selectedCity"))->title()->text(), "Tokyo");

    // The keyboard switch is turned off first. After enableHUD goes off and on again, the check
    // then shows that each kind keeps its own switch value.
    select(QStringLiteral("HUD"));
    click(find<ui::Toggle>(QStringLiteral("enableHUDKeyboard")));
    click(find<ui::Toggle>(QStringLiteral("enableHUD")));
    EXPECT_FALSE(find<ui::View>(QStringLiteral("HUDSettingsView.granular"))->isVisible()) << "gone, not dimmed";
    click(find<ui::Toggle>(QStringLiteral("enableHUD")));
    EXPECT_TRUE(find<ui::View>(QStringLiteral("HUDSettingsView.granular"))->isVisible());
    EXPECT_FALSE(find<ui::Toggle>(QStringLiteral("enableHUDKeyboard"))->isOn()) << "the kinds keep their switches";
}

// zoomText shows whole percent of the scale held between 0.5 and 2.0, and 100% for any non-finite
// scale. For example, 0.29 shows 50%, 7 shows 200% and 1.2000000000000002 shows 120%.
TEST(ZoomRow, TheTextDropsTheFractionAndShowsAHandEditedScaleAsDrawn)
{
    const struct {
        double scale;
        const char* text;
    } cases[] = {{1.0, "100%"}, {0.75, "75%"}, {1.2000000000000002, "120%"}, {0.5000000000000001, "50%"}, {2.0, "200%"},
        {0.40000000000000013, "50%"}, {0.29, "50%"}, {7, "200%"}, {notANumber, "100%"}, {inf, "100%"}, {-inf, "100%"}};
    for (const auto& c : cases)
        EXPECT_EQ(HomeSettingsView::zoomText(c.scale), QString::fromLatin1(c.text)) << c.scale;
}

// Each zoomOut subtracts 0.1 in doubles, so the stored values drift: 0.9, 0.8, 0.7000000000000001,
// 0.6000000000000001, 0.5000000000000001 and then 0.40000000000000013. A step is still taken from
// just above 0.5 but not from below it.
TEST_F(SettingsPages, ZoomStepsStopWhereTheyMustAndDriftAsDoublesDo)
{
    auto* page = static_cast<HomeSettingsView*>(view->page());
    QSignalSpy writes(&settings, &SM::windowScaleChanged);
    // The sixth step writes 0.40000000000000013, which the panel draws at its floor of 0.5.
    const QStringList out{"90%", "80%", "70%", "60%", "50%", "50%"};
    for (const QString& expected : out) {
        page->zoomOut();
        EXPECT_EQ(text(QStringLiteral("windowScale.text")), expected);
    }
    EXPECT_EQ(settings.windowScale(), 0.40000000000000013);
    page->zoomOut();
    EXPECT_EQ(writes.count(), 6) << "no write below the floor";

    // Zooming in from 1.0 writes 1.1, 1.2000000000000002, 1.3000000000000003, 1.4000000000000004
    // and 1.5000000000000004; the sixth press, from there, writes nothing.
    settings.setWindowScale(1.0);
    writes.clear();
    for (int i = 0; i < 6; ++i)
        page->zoomIn();
    EXPECT_EQ(settings.windowScale(), 1.5000000000000004);
    EXPECT_EQ(writes.count(), 5);

    // Steps start from the scale as drawn. A stored 7 is drawn at 2.0, so zoomOut writes 1.9 and
    // zoomIn writes nothing. NaN is drawn as 1.0, so zoomIn writes 1.1, while 0.5 out and 1.5 in
    // write nothing.
    const struct {
        double stored;
        bool out;
        std::optional<double> written;
    } steps[] = {{0.5, true, std::nullopt}, {1.5, false, std::nullopt}, {2.0, false, std::nullopt}, {2.0, true, 1.9},
        {1.0, true, 0.9}, {7, true, 1.9}, {7, false, std::nullopt}, {notANumber, false, 1.1}};
    for (const auto& s : steps) {
        settings.setWindowScale(s.stored);
        writes.clear();
        s.out ? page->zoomOut() : page->zoomIn();
        EXPECT_EQ(writes.count(), s.written ? 1 : 0) << s.stored << (s.out ? " out" : " in");
        if (s.written) {
            // EXPECT_DOUBLE_EQ allows four units in the last place, so the step arithmetic need
            // not hit the literal exactly.
            EXPECT_DOUBLE_EQ(settings.windowScale(), *s.written) << s.stored;
        }
    }
}

// Twenty clicks on minus stop after the sixth write at 0.40000000000000013. The next plus steps
// from the drawn 0.5 to 0.6, not from the stored value, which would have given 50%.
TEST_F(SettingsPages, RapidZoomClicksLandOnePerClick)
{
    auto* minus = find<ui::Button>(QStringLiteral("windowScale.minus"));
    auto* plus = find<ui::Button>(QStringLiteral("windowScale.plus"));
    for (int i = 0; i < 20; ++i)
        click(minus);
    EXPECT_EQ(settings.windowScale(), 0.40000000000000013);
    click(plus);
    EXPECT_EQ(text(QStringLiteral("windowScale.text")), "60%") << "a step from the scale as drawn";
}

// The manager keeps the assigned values after their keys are removed. The reopened view shows them
// while the store stays empty, so any write back would appear as a new key.
TEST_F(SettingsPages, OutOfRangeValuesShowTheNearestValidOneAndAreNotWrittenBack)
{
    settings.setBoxRetentionHours(0);
    settings.setHomeEmptyDelay(-1);
    settings.setWindowScale(7);
    testenv::defaults().remove(SM::kBoxRetentionHours);
    testenv::defaults().remove(SM::kHomeEmptyDelay);
    testenv::defaults().remove(SM::kWindowScale);
    open();
    EXPECT_EQ(text(QStringLiteral("windowScale.text")), "200%");
    EXPECT_EQ(timerText(QStringLiteral("homeEmptyDelay")), "Inst.");
    select(QStringLiteral("Box"));
    // The text shows whole hours without a lower or upper clamp, NaN falls back to 8h and infinity
    // shows 48h. The slider clamps to the range 1 to 48 and keeps a fraction such as 8.9.
    const struct {
        double hours;
        const char* text;
        double slider;
    } cases[] = {{0, "0h", 1}, {500, "500h", 48}, {8.9, "8h", 8.9}, {notANumber, "8h", 8}, {inf, "48h", 48}, {-3, "-3h", 1}};
    for (const auto& c : cases) {
        settings.setBoxRetentionHours(c.hours);
        testenv::defaults().remove(SM::kBoxRetentionHours);
        EXPECT_EQ(text(QStringLiteral("boxRetentionHours.text")), QString::fromLatin1(c.text)) << c.hours;
        EXPECT_EQ(find<ui::Slider>(QStringLiteral("boxRetentionHours"))->value(), c.slider) << c.hours;
    }
    EXPECT_TRUE(testenv::defaults().keys().isEmpty()) << "nothing is written back while only shown";
}

// A press at the slider's middle writes its value at once. Dragging 100 pixels left clamps to 1
// hour and dragging 300 pixels right clamps to 48.
TEST_F(SettingsPages, TheRetentionSliderWritesEveryWholeHourItReaches)
{
    select(QStringLiteral("Box"));
    auto* slider = find<ui::Slider>(QStringLiteral("boxRetentionHours"));
    reveal(slider);
    QSignalSpy writes(&settings, &SM::boxRetentionHoursChanged);
    const QPoint start = stage.at(slider, QPointF(slider->size().width() / 2, 7));
    QTest::mousePress(stage.view.viewport(), Qt::LeftButton, {}, start);
    for (int dx : {-100, 300}) {
        QMouseEvent move(QEvent::MouseMove, start + QPoint(dx, 0), stage.view.viewport()->mapToGlobal(start + QPoint(dx, 0)),
            Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(stage.view.viewport(), &move);
        EXPECT_EQ(settings.boxRetentionHours(), dx < 0 ? 1 : 48);
        EXPECT_EQ(text(QStringLiteral("boxRetentionHours.text")), dx < 0 ? "1h" : "48h");
    }
    QTest::mouseRelease(stage.view.viewport(), Qt::LeftButton, {}, start + QPoint(300, 0));
    EXPECT_EQ(writes.count(), 3) << "the press and each move write at once";
}

// formatTime gives Inst. for 0, 0.05 and any negative or non-finite delay. In seconds mode a delay
// of 60 or more switches to minutes with one decimal, so 90 gives 1.5m and 60.5 gives 1.0m.
// Minutes mode shows 30 as 0.5m.
TEST(TimerRow, TextForEachDelayInEachMode)
{
    const struct {
        double seconds;
        bool minutes;
        const char* text;
    } cases[] = {{0, false, "Inst."}, {0, true, "Inst."}, {0.05, false, "Inst."}, {0.05, true, "Inst."}, {0.5, false, "0.5s"},
        {59.5, false, "59.5s"}, {60, false, "1.0m"}, {60.5, false, "1.0m"}, {90, false, "1.5m"}, {30, true, "0.5m"},
        {3600, true, "60.0m"}, {1.5, false, "1.5s"}, {-1, false, "Inst."}, {notANumber, false, "Inst."}, {inf, true, "Inst."}};
    // A desktop that writes decimals with a comma still gets points.
    const QLocale previous;
    // Both the Qt default locale and the C numeric locale are switched to German, whose decimal
    // separator is a comma. They are reset afterwards so later tests format as before.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    for (const auto& c : cases)
        EXPECT_EQ(TimerSettingRow::formatTime(c.seconds, c.minutes), QString::fromLatin1(c.text)) << c.seconds << " " << c.minutes;
    std::setlocale(LC_NUMERIC, "C");
    QLocale::setDefault(previous);
}

// plus and minus move by 0.5 s in seconds mode and by 60 s in minutes mode, clamped at zero: 30
// minus a minute gives 0, and 90 gives 30. A negative or NaN start counts as 0, so plus gives 0.5.
TEST(TimerRow, StepsNeverGoBelowZeroAndWriteOncePerPress)
{
    const struct {
        double start;
        bool minutes;
        bool plus;
        double written;
    } cases[] = {{0.5, false, false, 0}, {1.0, false, false, 0.5}, {0, false, false, 0}, {60, false, true, 60.5},
        {30, true, false, 0}, {0, true, true, 60}, {90, true, false, 30}, {3600, true, true, 3660}, {-1, false, true, 0.5},
        {-1, false, false, 0}, {notANumber, false, true, 0.5}};
    for (const auto& c : cases) {
        double time = c.start;
        int writes = 0;
        // The binding's getter and setter wrap a local variable, so the test sees each value
        // written and counts the writes.
        TimerSettingRow row(QStringLiteral("timer"), Qt::red, QStringLiteral("Delay"),
            ui::Binding<double>([&] { return time; }, [&](double v) {
                time = v;
                ++writes;
            }));
        if (c.minutes)
            row.toggleMinutes();
        EXPECT_EQ(writes, 0) << "switching the mode writes nothing";
        c.plus ? row.plus() : row.minus();
        EXPECT_EQ(time, c.written) << c.start << (c.plus ? " plus" : " minus");
        EXPECT_EQ(writes, 1);
    }
}

// Clicking the value text toggles minutes mode for that row alone. Minus then steps a whole
// minute, from 90 to 30, which shows as 0.5m and, after switching back, as 30.0s.
TEST_F(SettingsPages, AClickOnTheDelaySwitchesItsRowToMinutes)
{
    settings.setHomeSearchDelay(90);
    auto* row = find<TimerSettingRow>(QStringLiteral("homeSearchDelay"));
    click(row->valueText());
    EXPECT_TRUE(row->isMinutes());
    step(QStringLiteral("homeSearchDelay"), "minus");
    EXPECT_EQ(settings.homeSearchDelay(), 30);
    EXPECT_EQ(row->valueText()->text(), "0.5m");
    click(row->valueText());
    EXPECT_EQ(row->valueText()->text(), "30.0s");
    EXPECT_FALSE(find<TimerSettingRow>(QStringLiteral("settingsDelay"))->isMinutes()) << "each row has its own mode";
}

// moved counts the destination as a position in the original list and moves sources in ascending
// index order, whatever order they are given in. A destination past the end moves to the end, and
// an unknown source index is ignored. For example, sources 0 and 2 moved to 1 put Clock and
// Stopwatch before Timer.
TEST(ClockModes, MovesFollowTheListMoveRule)
{
    const QStringList modes{"Clock", "Timer", "Stopwatch"};
    const struct {
        QList<int> sources;
        int destination;
        QStringList expected;
    } cases[] = {
        {{2}, 0, {"Stopwatch", "Clock", "Timer"}},
        {{0}, 3, {"Timer", "Stopwatch", "Clock"}},
        {{0}, 2, {"Timer", "Clock", "Stopwatch"}},
        {{0}, 1, modes},
        {{1}, 1, modes},
        {{0, 2}, 1, {"Clock", "Stopwatch", "Timer"}},
        {{2, 0}, 3, {"Timer", "Clock", "Stopwatch"}},
        {{1}, 99, {"Clock", "Stopwatch", "Timer"}},
        {{7}, 0, modes},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ClockSettingsView::moved(modes, c.sources, c.destination), c.expected) << c.sources.size() << " to " << c.destination;
}

// The press, a 5 pixel move and a move to the top of the Clock row make one drag. The drop writes
// the order once, and the row still carries its own label.
TEST_F(SettingsPages, DraggingStopwatchAboveClockStoresTheNewOrderOnce)
{
    select(QStringLiteral("Clock"));
    QSignalSpy writes(&settings, &SM::clockModeOrderChanged);
    auto* stopwatch = find<ui::View>(QStringLiteral("clockMode.Stopwatch"));
    auto* clock = find<ui::View>(QStringLiteral("clockMode.Clock"));
    reveal(clock);
    // Pressed on its label, beside the switch: the label of a switch is no control.
    const QPoint from = stage.at(stopwatch, QPointF(60, stopwatch->size().height() / 2));
    // Aiming 2 pixels below the top of the Clock row drops the dragged row above it.
    const QPoint to = stage.at(clock, QPointF(60, 2));
    QTest::mousePress(stage.view.viewport(), Qt::LeftButton, {}, from);
    for (const QPoint& at : {from + QPoint(0, -5), to}) {
        QMouseEvent move(QEvent::MouseMove, at, stage.view.viewport()->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(stage.view.viewport(), &move);
    }
    QTest::mouseRelease(stage.view.viewport(), Qt::LeftButton, {}, to);
    EXPECT_EQ(settings.clockModeOrder(), QStringList({"Stopwatch", "Clock", "Timer"}));
    EXPECT_EQ(writes.count(), 1);
    EXPECT_EQ(find<ui::Toggle>(QStringLiteral("clockMode.Stopwatch.enabled"))->text()->text(), "Stopwatch");

    // A press that does not move is no drop.
    QTest::mouseClick(stage.view.viewport(), Qt::LeftButton, {}, stage.at(clock, QPointF(16, 10)));
    EXPECT_EQ(writes.count(), 1);
}

// enabledClockModes holds only the stored entries, and a missing mode shows as on. Each switch
// then writes its own false entry, leaving all three modes off.
TEST_F(SettingsPages, ModeSwitchesAndStarsAreIndependent)
{
    settings.setEnabledClockModes({{QStringLiteral("Clock"), true}});
    select(QStringLiteral("Clock"));
    EXPECT_TRUE(find<ui::Toggle>(QStringLiteral("clockMode.Timer.enabled"))->isOn()) << "a missing mode counts as on";
    for (const char* mode : {"Clock", "Timer", "Stopwatch"})
        click(find<ui::Toggle>(QStringLiteral("clockMode.%1.enabled").arg(mode)));
    EXPECT_EQ(settings.enabledClockModes(),
        (QMap<QString, bool>{{"Clock", false}, {"Timer", false}, {"Stopwatch", false}})) << "all may be off";
    EXPECT_EQ(settings.defaultClockMode(), "Clock") << "switching the default off leaves it the default";
    click(find<ui::Button>(QStringLiteral("clockMode.Timer.default")));
    EXPECT_EQ(settings.defaultClockMode(), "Timer");
    EXPECT_EQ(star(QStringLiteral("Timer"))->name(), "star.fill");
    EXPECT_EQ(star(QStringLiteral("Clock"))->name(), "star");
}

// City equality compares all four fields, so this Berlin matches no table entry: the picker checks
// nothing yet titles the city by its name. The key is removed first so that a write back would
// show as a new key.
TEST_F(SettingsPages, ACityThatIsNoneOfTheListsChecksNoEntryButIsNamed)
{
    settings.setSelectedCity({QStringLiteral("Berlin"), QStringLiteral("Berlin"), 52.52, 13.406});
    testenv::defaults().remove(SM::kSelectedCity);
    select(QStringLiteral("Clock"));
    auto* picker = find<ui::Picker>(QStringLiteral("selectedCity"));
    EXPECT_EQ(picker->selectedIndex(), std::nullopt);
    EXPECT_EQ(picker->title()->text(), "Berlin");
    EXPECT_TRUE(testenv::defaults().keys().isEmpty());
}

// The volume switch is turned off and the HUD muted first. Each of 30 clicks per button must then
// land the level between 0.1 and 0.9 and show the HUD of that kind.
TEST_F(SettingsPages, TestButtonsDriveTheHudWithinTheirRangeWhateverTheSwitches)
{
    select(QStringLiteral("HUD"));
    click(find<ui::Toggle>(QStringLiteral("enableHUDVolume")));
    const struct {
        const char* button;
        HardwareMonitor::HUDType type;
        std::function<double(const HardwareMonitor&)> level;
    } cases[] = {
        {"testVolume", HardwareMonitor::HUDType::volume, [](const HardwareMonitor& h) { return h.currentVolume(); }},
        {"testBrightness", HardwareMonitor::HUDType::brightness, [](const HardwareMonitor& h) { return h.currentBrightness(); }},
        {"testKeyboard", HardwareMonitor::HUDType::keyboard, [](const HardwareMonitor& h) { return h.currentKeyboardBrightness(); }},
    };
    hud.setIsMuted(true);
    for (const auto& c : cases) {
        auto* button = find<ui::Button>(QString::fromLatin1(c.button));
        for (int i = 0; i < 30; ++i) {
            click(button);
            EXPECT_GE(c.level(hud), 0.1);
            EXPECT_LE(c.level(hud), 0.9);
        }
        EXPECT_EQ(hud.hudType(), c.type);
        EXPECT_TRUE(hud.showHUD());
    }
    EXPECT_FALSE(hud.isMuted()) << "a volume test never mutes";
    EXPECT_FALSE(settings.enableHUDVolume()) << "a test writes no preference";
    // The range is also checked over 1000 direct calls to testLevel, beyond the 90 clicks above.
    for (int i = 0; i < 1000; ++i) {
        const double level = HUDSettingsView::testLevel();
        ASSERT_TRUE(level >= 0.1 && level <= 0.9) << level;
    }
}

// The clear button first shows an alert that swallows clicks elsewhere, including on a tab button
// beneath it. Only its clear button posts ClearSearchHistory through the notification center.
TEST_F(SettingsPages, ClearingTheHistoryAsksFirstAndPostsOnlyOnClear)
{
    select(QStringLiteral("Search"));
    int posts = 0;
    platform::get<platform::NotificationCenter>().observe(QStringLiteral("ClearSearchHistory"), view, [&] { ++posts; });
    auto* page = static_cast<SearchSettingsView*>(view->page());

    click(find<ui::Button>(QStringLiteral("clearSearchHistory")));
    ASSERT_TRUE(page->showingAlert());
    auto* alert = find<ui::View>(QStringLiteral("clearHistory"));
    EXPECT_TRUE(alert->isVisible());
    QTest::mouseClick(stage.view.viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(page->showingAlert()) << "a click beside the alert answers nothing";
    QTest::mouseClick(stage.view.viewport(), Qt::LeftButton, {}, stage.at(view->tabButton("Box"), QPointF(5, 5)));
    EXPECT_EQ(view->selectedTab(), "Search") << "nothing beneath takes the click";
    click(find<ui::Button>(QStringLiteral("clearHistory.cancel")));
    EXPECT_FALSE(page->showingAlert());
    EXPECT_EQ(posts, 0);
    // Pending deferred deletions are processed so the dismissed alert does not linger when the
    // next one is looked up by name.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    for (int i = 1; i <= 2; ++i) {
        click(find<ui::Button>(QStringLiteral("clearSearchHistory")));
        click(find<ui::Button>(QStringLiteral("clearHistory.clear")));
        EXPECT_EQ(posts, i) << "posted also when the history is already empty";
        EXPECT_FALSE(page->showingAlert());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_TRUE(testenv::defaults().keys().isEmpty());
}

// Builds its own view rather than using the fixture, so the XdgAutostart service over a temporary
// folder is installed before the manager and view exist.
TEST(LaunchAtLogin, TheSwitchCreatesAndRemovesTheAutostartEntry)
{
    const QString folder = testenv::makeTempDir(QStringLiteral("config")) + QStringLiteral("/autostart");
    auto items = std::make_shared<platform::XdgAutostart>(folder, QStringLiteral("/usr/bin/zorim"));
    platform::install<platform::LoginItems>(items);
    SettingsManager settings;
    HardwareMonitor hud;
    bool shown = true;
    testenv::Stage stage{QSize(500, 370)};
    auto* view = new SettingsView(ui::Binding<bool>::to(shown), settings, hud);
    stage.scene.addItem(view);
    view->setGeometry(0, 0, 500, 370);
    auto* toggle = testenv::findItem<ui::Toggle>(view, QStringLiteral("launchAtLogin"));
    ASSERT_TRUE(toggle);
    // Clicks the centre of the toggle's rect directly, without the fixture's click helper.
    const auto clickToggle = [&] { QTest::mouseClick(stage.view.viewport(), Qt::LeftButton, {}, stage.at(toggle, toggle->rect().center())); };

    clickToggle();
    // Turning the switch on writes a .desktop entry into the autostart folder, and turning it off
    // removes it; the toggle follows each time.
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/zorim.desktop")));
    EXPECT_TRUE(toggle->isOn());
    clickToggle();
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/zorim.desktop")));
    EXPECT_FALSE(toggle->isOn());
}

TEST(LaunchAtLogin, AnEntryThatCannotBeWrittenLeavesTheSwitchOff)
{
    // A file where the folder should be: no entry can be written, even by root.
    const QString config = testenv::makeTempDir(QStringLiteral("config"));
    QFile blocker(config + QStringLiteral("/autostart"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    platform::install<platform::LoginItems>(std::make_shared<platform::XdgAutostart>(config + QStringLiteral("/autostart"),
        QStringLiteral("/usr/bin/zorim")));
    SettingsManager settings;
    HardwareMonitor hud;
    bool shown = true;
    SettingsView view(ui::Binding<bool>::to(shown), settings, hud);
    auto* toggle = testenv::findItem<ui::Toggle>(&view, QStringLiteral("launchAtLogin"));
    ASSERT_TRUE(toggle);
    // toggle() flips the switch without a mouse event; registration fails, so both the toggle and
    // the manager read off.
    toggle->toggle();
    EXPECT_FALSE(toggle->isOn()) << "it shows the state read back";
    EXPECT_FALSE(settings.launchAtLogin());
    // Exactly one error line is logged for the single failed attempt.
    const QStringList lines = testenv::logLines().filter(QStringLiteral("LoginItemManager: Error setting login item: "));
    EXPECT_EQ(lines.size(), 1);
}
