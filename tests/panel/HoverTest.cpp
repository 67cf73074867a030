/*
 * Drives NotchView's hover and collapse logic through the PanelTest fixture, which supplies the
 * view, the settings, a fake clock (time) and the hover and settle helpers. The tests cover how
 * the collapse delay is chosen, when a collapse is queued or timed, what a collapse records and
 * clears, the reopen and copy windows, the grace period after closing a tab, when the camera
 * stops, the top strip, handlers driven by services, and clearing the box on collapse.
 */
#include "PanelFixture.h"

#include "platform/NotificationCenter.h"
#include "platform/Platform.h"

#include <QDir>
#include <QFile>

class HoverTest : public PanelTest {};

// Rows show the rules: settings delays below 2 s are raised to 2, clock wins over player,
// presentation gives 2 whatever is open, and a grace period lifts 0 to 1 but keeps 3.
TEST_F(HoverTest, DelayChoice)
{
    using Profile = settings::AppProfile;
    const struct {
        const char* name;
        std::function<void(NotchView&, SettingsManager&)> setup;
        double delay;
    } cases[] = {
        {"home, empty field", [](NotchView&, SettingsManager&) {}, 0},
        {"home, typed text", [](NotchView& v, SettingsManager&) { v.textInput.set("a"); }, 30},
        {"settings below 2 s", [](NotchView& v, SettingsManager& s) { v.showSettings.set(true); s.setSettingsDelay(0.5); }, 2},
        {"settings above 2 s", [](NotchView& v, SettingsManager& s) { v.showSettings.set(true); s.setSettingsDelay(3); }, 3},
        {"clock before the player", [](NotchView& v, SettingsManager&) { v.showClock.set(true); v.showFullPlayer.set(true); }, 3},
        {"player", [](NotchView& v, SettingsManager&) { v.showFullPlayer.set(true); }, 0},
        {"mirror", [](NotchView& v, SettingsManager&) { v.showMirror.set(true); }, 1},
        {"empty box", [](NotchView& v, SettingsManager&) { v.showBox.set(true); }, 0.5},
        {"calendar uses the home delays", [](NotchView& v, SettingsManager&) { v.showCalendar.set(true); }, 0},
        {"presentation, whatever is open",
            [](NotchView& v, SettingsManager& s) {
                v.showMirror.set(true);
                s.setSelectedProfile(Profile::presentation);
            },
            2},
        {"grace period raises to 1 s", [](NotchView& v, SettingsManager&) { v.gracePeriodActive.set(true); }, 1},
        {"grace period keeps a longer delay",
            [](NotchView& v, SettingsManager&) {
                v.gracePeriodActive.set(true);
                v.showMirror.set(true);
                v.showClock.set(true);
            },
            3},
    };
    for (const auto& c : cases) {
        // Each row builds its own view rather than using the fixture's, so no row's flags leak
        // into another.
        testenv::installFakes();
        NotchView v;
        v.installServices();
        c.setup(v, v.settingsManager());
        EXPECT_DOUBLE_EQ(v.collapseDelay(), c.delay) << c.name;
    }
}

TEST_F(HoverTest, ShortDelaysAreQueuedAndLongerOnesTimed)
{
    // Delays of 0.05 s or less are not timed: the collapse waits for the queued turn that settle
    // drains.
    for (const double delay : {0.0, 0.05}) {
        settings().setHomeEmptyDelay(delay);
        hover(true);
        // The handler is called directly so the check happens before any queued work runs.
        view.panelHover(false);
        EXPECT_TRUE(view.isHovering()) << "never inside the hover handler";
        settle();
        EXPECT_FALSE(view.isHovering()) << delay;
    }
    // 0.051 s is just over the limit, so it collapses only after exactly that much fake time.
    settings().setHomeEmptyDelay(0.051);
    hover(true);
    hover(false);
    EXPECT_TRUE(view.isHovering());
    time().advance(0.051);
    EXPECT_FALSE(view.isHovering());
    EXPECT_EQ(view.isHovering.animation(), ui::Animation::spring(0.2, 0.7, 0));

    // Leaving, then entering again 0.5 s into a 1 s delay, must leave the panel open even 5 s
    // later.
    settings().setHomeEmptyDelay(1);
    hover(true);
    hover(false);
    time().advance(0.5);
    hover(true);
    time().advance(5);
    EXPECT_TRUE(view.isHovering()) << "entering again cancels the pending collapse";
}

TEST_F(HoverTest, CollapseRecord)
{
    using Flag = panel::ViewState<bool> NotchView::*;
    const struct {
        std::vector<Flag> flags;
        const char* mode;
    } cases[] = {
        {{&NotchView::showBox, &NotchView::showClock, &NotchView::showSettings}, "settings"},
        {{&NotchView::showMirror, &NotchView::showControlCenter}, "control"},
        {{&NotchView::showFullPlayer, &NotchView::showMirror}, "mirror"},
        {{&NotchView::showClock, &NotchView::showFullPlayer}, "player"},
        {{&NotchView::showBox, &NotchView::showClock}, "clock"},
        {{&NotchView::showBox}, "box"},
        {{&NotchView::showCalendar}, "none"},
    };
    for (const auto& c : cases) {
        for (Flag flag : c.flags)
            (view.*flag).set(true);
        view.manualExpanded.set(true);
        view.isFocused.set(true);
        view.showSearchBar.set(true);
        view.textInput.set(QStringLiteral("kept"));
        // Advancing 5 s makes each row's collapse time differ from the last row's, so the check is
        // not met by a stale value.
        time().advance(5);
        view.collapse();
        settle();
        EXPECT_EQ(view.lastActiveMode(), c.mode);
        EXPECT_EQ(view.lastCollapseTime(), time().now());
        for (auto* flag : {&view.showSettings, &view.showControlCenter, &view.showMirror, &view.showFullPlayer, &view.showClock,
                 &view.showBox, &view.manualExpanded, &view.isFocused, &view.showSearchBar, &view.isHovering})
            EXPECT_FALSE((*flag)()) << c.mode;
        EXPECT_EQ(view.textInput(), "kept");
    }
    EXPECT_TRUE(view.showCalendar()) << "the calendar closes only through its own action";
    // The calendar stays open through every collapse, and the panel is still expected to count as
    // expanded.
    EXPECT_TRUE(derived().panelExpanded);
}

TEST_F(HoverTest, ReopenAndCopyWindowsAtTheirBoundaries)
{
    // Hovering 2.9 s after a collapse reopens the mirror; at 3.0 s it does not.
    const std::pair<double, bool> reopen[] = {{2.9, true}, {3.0, false}};
    for (const auto& [after, reopens] : reopen) {
        view.showMirror.set(true);
        settle();
        view.collapse();
        settle();
        time().advance(after);
        hover(true);
        EXPECT_EQ(view.showMirror(), reopens) << after;
        view.collapse();
        // Ten seconds between rows puts each row outside the previous row's window.
        time().advance(10);
    }
    // After copyReaction, hovering within 2.4 s swaps settings for the box; at 2.5 s nothing
    // changes.
    const std::pair<double, bool> copy[] = {{2.4, true}, {2.5, false}};
    for (const auto& [after, opens] : copy) {
        view.showSettings.set(true);
        view.copyReaction();
        time().advance(after);
        hover(true);
        EXPECT_EQ(view.showBox(), opens) << after;
        EXPECT_EQ(view.showSettings(), !opens) << after;
        view.collapse();
        time().advance(10);
    }
    hover(true);
    EXPECT_FALSE(view.showBox()) << "box and none reopen nothing";
}

TEST_F(HoverTest, GracePeriodAfterClosingATab)
{
    // Opening then closing a tab is what starts the grace period.
    view.showFullPlayer.set(true);
    settle();
    view.showFullPlayer.set(false);
    settle();
    EXPECT_TRUE(view.gracePeriodActive());
    hover(true);
    hover(false);
    // The collapse waits exactly 1 s: still hovering at 0.99, collapsed at 1.0, which also ends
    // the grace period.
    time().advance(0.99);
    EXPECT_TRUE(view.isHovering()) << "waits 1 s instead of the next turn";
    time().advance(0.01);
    EXPECT_FALSE(view.isHovering());
    EXPECT_FALSE(view.gracePeriodActive());
}

TEST_F(HoverTest, CameraStopsThreeSecondsAfterTheFirstClose)
{
    auto& capture = testenv::capture();
    view.showMirror.set(true);
    // Capture is running only after two settled turns.
    settle();
    settle();
    EXPECT_TRUE(capture.running);
    view.showMirror.set(false);
    settle();
    // Timeline: close at 0, reopen at 1, close at 2; the camera stops at 3, three seconds after
    // the first close, whose check sees the mirror closed.
    time().advance(1);
    view.showMirror.set(true);
    settle();
    time().advance(1);
    view.showMirror.set(false);
    settle();
    time().advance(0.99);
    EXPECT_TRUE(capture.running);
    time().advance(0.01);
    EXPECT_FALSE(capture.running) << "the first close's check finds the mirror closed";

    view.showMirror.set(true);
    settle();
    // False then true before any settle: the change handlers never see the close, so no stop is
    // scheduled.
    view.showMirror.set(false);
    view.showMirror.set(true);
    settle();
    time().advance(5);
    EXPECT_TRUE(capture.running) << "closed and reopened within one change: no handler runs";
}

TEST_F(HoverTest, TopStripShowsTheSearchBarAndFocusesLater)
{
    view.topStripHover(true);
    EXPECT_TRUE(view.showSearchBar());
    EXPECT_TRUE(view.isHovering());
    view.topStripHover(false);
    // Focus comes 0.15 s after leaving the strip: not at 0.14, yes at 0.15.
    time().advance(0.14);
    EXPECT_FALSE(view.isFocused());
    time().advance(0.01);
    EXPECT_TRUE(view.isFocused());
}

TEST_F(HoverTest, ServiceDrivenHandlers)
{
    view.showCalendar.set(true);
    // Starting a timer with the calendar open switches to the clock tab after 1 s, expanded, in
    // timer mode, with the standard animation.
    startTimer(0);
    time().advance(1.0);
    EXPECT_TRUE(view.showClock());
    EXPECT_TRUE(view.manualExpanded());
    EXPECT_EQ(clock().mode(), ClockMode::timer);
    EXPECT_EQ(view.showClock.animation(), ui::Animation::standard());

    view.showMirror.set(true);
    view.textInput.set(QStringLiteral("x"));
    // Dragging a file opens the box and closes the mirror and clock, clearing the typed text.
    view.isDraggingFile.set(true);
    settle();
    EXPECT_TRUE(view.showBox());
    EXPECT_FALSE(view.showMirror());
    EXPECT_FALSE(view.showClock());
    EXPECT_TRUE(view.textInput().isEmpty());

    view.searchHistory.set({QStringLiteral("a")});
    platform::get<platform::NotificationCenter>().post(QStringLiteral("ClearSearchHistory"));
    EXPECT_TRUE(view.searchHistory().isEmpty());

    // Each event takes a fresh id, so every set is a new change; two toggles open then close
    // settings.
    hud().setToggleSettingsEvent(QUuid::createUuid());
    settle();
    EXPECT_TRUE(view.showSettings());
    EXPECT_TRUE(view.showBox()) << "the toggles leave the box alone";
    hud().setToggleSettingsEvent(QUuid::createUuid());
    settle();
    EXPECT_FALSE(view.showSettings());

    hud().setToggleExpansionEvent(QUuid::createUuid());
    settle();
    EXPECT_FALSE(view.manualExpanded());
    EXPECT_TRUE(view.forceCollapsed());
}

TEST_F(HoverTest, CollapseWithTheBoxOpenClearsItWhenAsked)
{
    // A unique file name keeps repeated runs from sharing a source file.
    const QString source = testenv::makeTempDir() + QStringLiteral("/kept-%1.txt").arg(QUuid::createUuid().toString(QUuid::Id128));
    QFile file(source);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
    file.close();
    view.boxManager().addFiles({QUrl::fromLocalFile(source)});
    settle();
    settings().setClearBoxOnExit(true);
    // With the box closed the collapse trashes nothing; only a collapse with the box open clears
    // it.
    view.collapse();
    EXPECT_TRUE(testenv::trash().moved.isEmpty()) << "a closed box is not cleared";
    view.showBox.set(true);
    view.collapse();
    EXPECT_FALSE(testenv::trash().moved.isEmpty());
}
