/*
 * Tests the home tab on its own through the HomeTest fixture. It covers the launcher row's icons,
 * gaps and order against the stored button order, the state each launcher action sets, clicks on
 * icons, when the media row shows, its content, buttons and artwork, and the list of running
 * timers and stopwatches. Most tests run table cases in a loop under SCOPED_TRACE, so a failure
 * names its case. Changes to settings, media or clock are read back without calling refresh. The
 * media button tests compare each script the fake host receives with the platform scripts helpers.
 */
#include "HomeFixture.h"

#include "clock/MiniTimerRow.h"
#include "home/DraggableAppIcon.h"
#include "home/ScrollingText.h"
#include "platform/MusicScripts.h"
#include "ui/Button.h"
#include "ui/Colors.h"
#include "ui/Image.h"
#include "ui/Stack.h"
#include "ui/Symbol.h"

#include <QPainter>
#include <QSignalSpy>

namespace scripts = platform::scripts;

namespace {

// The launcher icons left to right: id and symbol.
QStringList launcherRow(const NotchSearchLayout* home)
{
    // findItem takes a non-const root, hence the cast; the row is only read.
    auto* row = testenv::findItem<ui::HStack>(const_cast<NotchSearchLayout*>(home), "NotchSearchLayout.launcher");
    QStringList shown;
    // -1 means no icon has come before, so the first icon's left edge is not checked.
    qreal lastRight = -1;
    for (ui::View* v : row->subviews()) {
        auto* icon = static_cast<DraggableAppIcon*>(v);
        // Left to right, 16 points apart.
        if (lastRight >= 0) {
            EXPECT_DOUBLE_EQ(icon->geometry().left() - lastRight, 16) << icon->item().toStdString();
        }
        lastRight = icon->geometry().right();
        // One entry per icon as id:symbol, for example box:shippingbox.fill.
        shown << icon->item() + ":" + icon->iconName();
    }
    return shown;
}

} // namespace

TEST_F(HomeTest, LauncherRowShowsTheKnownShownIdsInTheStoredOrder)
{
    struct Case {
        const char* name;
        QStringList order;
        // A setter to call with false before the case, or null to hide nothing.
        void (SettingsManager::*hide)(bool);
        QStringList shown;
    };
    const QList<Case> cases = {
        {"default order", {"mirror", "clock", "box", "calendar", "control"}, nullptr,
            {"mirror:camera.fill", "clock:clock.fill", "box:shippingbox.fill", "calendar:calendar", "control:switch.2"}},
        {"clock turned off closes the gap", {"mirror", "clock", "box", "calendar", "control"}, &SettingsManager::setShowClockButton,
            {"mirror:camera.fill", "box:shippingbox.fill", "calendar:calendar", "control:switch.2"}},
        {"three ids only", {"box", "mirror", "calendar"}, nullptr,
            {"box:shippingbox.fill", "mirror:camera.fill", "calendar:calendar"}},
        {"unknown ids take no room", {"box", "nonsense", "", "mirror"}, nullptr,
            {"box:shippingbox.fill", "mirror:camera.fill"}},
        {"an id twice shows once", {"clock", "box", "clock"}, nullptr, {"clock:clock.fill", "box:shippingbox.fill"}},
        {"empty order", {}, nullptr, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The clock button is turned back on each round, so a hide from an earlier case never
        // carries over.
        settings.setShowClockButton(true);
        if (c.hide)
            (settings.*c.hide)(false);
        settings.setButtonOrder(c.order);
        EXPECT_EQ(launcherRow(home), c.shown);
        EXPECT_EQ(settings.buttonOrder(), c.order) << "showing never rewrites the order";
    }
    // The duplicate case must log the whole stored order, duplicates included.
    EXPECT_TRUE(testenv::logged("NotchSearchLayout: button order lists an item more than once; showing each once: clock, box, clock"));

    settings.setButtonOrder({"mirror", "box"});
    EXPECT_DOUBLE_EQ(at("DraggableAppIcon.box")->offset().y(), -1) << "the box sits a point higher";
    EXPECT_DOUBLE_EQ(at("DraggableAppIcon.mirror")->offset().y(), 0);
    // The row's own top is 0 in its parent, yet the mirror icon's origin maps to 48 in the tab, so
    // the check is made in tab coordinates.
    EXPECT_DOUBLE_EQ(at("NotchSearchLayout.launcher")->geometry().top(), 0);
    EXPECT_DOUBLE_EQ(at("DraggableAppIcon.mirror")->mapToItem(home, 0, 0).y(), 48);
}

TEST_F(HomeTest, LauncherActionsOpenTheirTab)
{
    struct Case {
        const char* item;
        HomeState before;
        std::function<bool(const HomeState&)> expected;
    };
    HomeState busy;
    // Every tab flag and some typed text are set, so each case shows which flags its action clears
    // and which it keeps.
    busy.showFullPlayer = busy.showMirror = busy.showClock = busy.showBox = busy.showCalendar = true;
    busy.textInput = "typed";
    const QList<Case> cases = {
        {"mirror", busy, [](const HomeState& s) { return s.showMirror && !s.showFullPlayer && s.manualExpanded && s.showClock; }},
        {"clock", busy,
            [](const HomeState& s) { return s.showClock && !s.showFullPlayer && !s.showMirror && s.manualExpanded && s.showBox; }},
        {"box", busy,
            [](const HomeState& s) {
                return s.showBox && !s.showFullPlayer && !s.showMirror && !s.showClock && s.manualExpanded && s.showCalendar;
            }},
        {"control", busy,
            [](const HomeState& s) {
                return s.showControlCenter && !s.showFullPlayer && !s.showMirror && !s.showClock && !s.showBox
                    && !s.showCalendar && s.manualExpanded;
            }},
        {"calendar", busy,
            [](const HomeState& s) {
                return s.showCalendar && !s.showFullPlayer && !s.showMirror && !s.showClock && !s.showBox && s.manualExpanded;
            }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        // state is reset from busy each round; the bindings read it through the reference, so
        // nothing needs rebinding.
        state = c.before;
        home->launch(c.item);
        EXPECT_TRUE(c.expected(state));
        EXPECT_EQ(state.textInput, "typed") << "no action touches the search";
        EXPECT_FALSE(state.showSettings);
    }

    // The clock opens in the default mode read at the click, or leaves the mode alone.
    clock.setMode(ClockMode::clock);
    settings.setDefaultClockMode("Stopwatch");
    home->launch("clock");
    EXPECT_EQ(clock.mode(), ClockMode::stopwatch);
    // An unknown mode name leaves the mode set just before the click, here timer.
    settings.setDefaultClockMode("Sundial");
    clock.setMode(ClockMode::timer);
    home->launch("clock");
    EXPECT_EQ(clock.mode(), ClockMode::timer);
}

TEST_F(HomeTest, AClickOnAnIconRunsItsActionOnceAndWritesNothing)
{
    // Counts button order writes, since a click on a draggable icon must not be taken for a
    // reorder.
    QSignalSpy writes(&settings, &SettingsManager::buttonOrderChanged);
    click(at("DraggableAppIcon.calendar"));
    EXPECT_TRUE(state.showCalendar);
    EXPECT_TRUE(state.manualExpanded);
    EXPECT_EQ(writes.count(), 0);
    // A plain click is not a drag, so the dragged id stays unset.
    EXPECT_FALSE(state.draggedItem);
}

TEST_F(HomeTest, MediaRowShowsOnlyWhileMusicPlaysAndTheSettingAllowsIt)
{
    struct Case {
        bool showMediaRow;
        bool playing;
        bool shown;
    };
    // All four combinations of setting and playing; only both true shows the row.
    for (const Case c : {Case{true, true, true}, Case{true, false, false}, Case{false, true, false}, Case{false, false, false}}) {
        SCOPED_TRACE(testing::Message() << "setting " << c.showMediaRow << ", playing " << c.playing);
        settings.setShowMediaRow(c.showMediaRow);
        media.setIsPlaying(c.playing);
        EXPECT_EQ(find("NotchSearchLayout.mediaRow") != nullptr, c.shown);
    }
    // Under the launcher row, 36 high, across the tab's width.
    settings.setShowMediaRow(true);
    media.setIsPlaying(true);
    auto* row = at("NotchSearchLayout.mediaRow");
    // Mapped into tab coordinates so its height, width and top can be compared with the launcher
    // row's geometry.
    const QRectF r = row->mapRectToItem(home, row->rect());
    EXPECT_DOUBLE_EQ(r.height(), 36);
    EXPECT_DOUBLE_EQ(r.width(), width);
    EXPECT_DOUBLE_EQ(r.top(), at("NotchSearchLayout.launcher")->geometry().bottom());
}

TEST_F(HomeTest, MediaRowShowsTheTrackAndItsButtonsCallThePlayer)
{
    FakeScriptHost& host = testenv::scriptHost();
    media.setTrackName("Song <b>one</b>");
    media.setArtistName("Band\nTwo");
    media.setIsPlaying(true);
    // Markup and line breaks come through as given, neither rendered nor split.
    EXPECT_EQ(at<ScrollingText>("NotchSearchLayout.media.title")->text(), "Song <b>one</b>");
    EXPECT_EQ(at<ScrollingText>("NotchSearchLayout.media.artist")->text(), "Band\nTwo");
    EXPECT_DOUBLE_EQ(at("NotchSearchLayout.media.titles")->size().width(), 100);
    EXPECT_DOUBLE_EQ(at("NotchSearchLayout.media.artist")->opacity(), 0.7);

    struct Case {
        const char* button;
        QString text;
    };
    const QList<Case> cases = {
        {"addToLibrary", scripts::addToLibrary()},
        {"love", scripts::love(true)},
        {"previous", scripts::previousTrack()},
        {"playPause", scripts::playPause()},
        {"next", scripts::nextTrack()},
        {"artwork", scripts::revealAlbum()},
        {"titles", scripts::revealTrack()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        // Cleared each round so the count covers only this button's click.
        host.calls.clear();
        click(at(QStringLiteral("NotchSearchLayout.media.") + c.button));
        // The script runs as scheduled work, so the pending tasks must run before the host has
        // recorded the call.
        time().runPending();
        ASSERT_EQ(host.calls.size(), 1);
        EXPECT_EQ(host.calls.first().text, c.text);
    }
    // The love command flipped the flag; the star follows it.
    auto* star = static_cast<ui::Symbol*>(at<ui::Button>("NotchSearchLayout.media.love")->label());
    // The love click set the flag, so the star is filled and yellow; clearing the flag turns it
    // back into the outline.
    EXPECT_EQ(star->name(), "star.fill");
    EXPECT_EQ(star->color(), ui::colors::yellow());
    media.setIsLoved(false);
    EXPECT_EQ(star->name(), "star");

    // The full player button toggles the flag: the first click sets it, the second clears it.
    click(at("NotchSearchLayout.media.fullPlayer"));
    EXPECT_TRUE(state.showFullPlayer);
    click(at("NotchSearchLayout.media.fullPlayer"));
    EXPECT_FALSE(state.showFullPlayer);
}

TEST_F(HomeTest, ArtworkIsThePlaceholderUntilAnImageArrivesAndAHugeOneDrawsSmall)
{
    media.setIsPlaying(true);
    EXPECT_NE(find("NotchSearchLayout.media.artworkPlaceholder"), nullptr);

    // A 6000 by 4000 source tests that a huge image still draws at the artwork's size.
    QImage huge(6000, 4000, QImage::Format_RGB32);
    huge.fill(QColor(200, 30, 30));
    media.setAlbumArt(huge);
    EXPECT_EQ(find("NotchSearchLayout.media.artworkPlaceholder"), nullptr);
    auto* art = at<ui::Image>("NotchSearchLayout.media.artworkImage");
    // The image view stays 22 by 22 whatever the source size.
    EXPECT_EQ(art->size(), QSizeF(22, 22));

    // What the screen gets: the red square in the artwork's place, drawn from a small copy.
    QImage frame(int(width), 120, QImage::Format_ARGB32_Premultiplied);
    frame.fill(Qt::black);
    const auto draw = [&] {
        QPainter p(&frame);
        stage.scene.render(&p, QRectF(0, 0, width, 120), QRectF(0, 0, width, 120));
    };
    draw();
    const QPointF centre = art->mapToScene(art->rect().center());
    // The pixel at the artwork's centre in scene coordinates must be the fill colour.
    EXPECT_EQ(frame.pixelColor(centre.toPoint()), QColor(200, 30, 30));

    // Clearing the art brings the placeholder back.
    media.setAlbumArt(std::nullopt);
    EXPECT_NE(find("NotchSearchLayout.media.artworkPlaceholder"), nullptr);
}

TEST_F(HomeTest, TimerListLeavesOutTheNotchsItemAndOrdersRingingThenFewestSeconds)
{
    // A running 300 s, B ringing, C paused at 100 of 600, D full: B is the notch's, the list shows C then A.
    TimerModel a(600, 300, true, false, "A");
    TimerModel b(600, 0, false, true, "B");
    TimerModel c(600, 100, false, false, "C");
    TimerModel d(600, 600, false, false, "D");
    clock.setTimers({a, b, c, d});
    auto* list = at<ui::VStack>("NotchSearchLayout.timers");
    // B, ringing, is the notch's, and D, still full, is not active, so only two rows remain.
    ASSERT_EQ(list->subviews().size(), 2u);
    auto* first = static_cast<MiniTimerRow*>(list->subviews()[0]);
    auto* second = static_cast<MiniTimerRow*>(list->subviews()[1]);
    // C comes before A, since 100 seconds is fewer than 300.
    EXPECT_EQ(first->timer()->label, "C");
    EXPECT_EQ(second->timer()->label, "A");
    // As wide as the panel, 40 high, touching.
    EXPECT_EQ(first->size(), QSizeF(width, 40));
    EXPECT_DOUBLE_EQ(second->geometry().top(), first->geometry().bottom());

    struct Case {
        const char* name;
        QList<TimerModel> timers;
        QList<StopwatchModel> stopwatches;
        QStringList listed;
    };
    const StopwatchModel s1(5, true, {}, "S1");
    const StopwatchModel s2(6, true, {}, "S2");
    const StopwatchModel s3(7, true, {}, "S3");
    const StopwatchModel paused(8, false, {}, "paused");
    // In each case the notch takes one active item first, and only what is left is listed: with
    // three stopwatches S1 is the notch's, leaving S2 and S3.
    const QList<Case> cases = {
        {"nothing", {}, {}, {}},
        {"one active timer", {a}, {}, {}},
        {"one running stopwatch", {}, {s1}, {}},
        {"full and empty timers are not active", {d, TimerModel(600, 0)}, {paused}, {}},
        {"a timer and two stopwatches", {a}, {s1, s2}, {"S1", "S2"}},
        {"three stopwatches", {}, {s1, s2, s3}, {"S2", "S3"}},
        {"a paused stopwatch is never listed", {a, c}, {paused}, {"A"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        clock.setTimers(k.timers);
        clock.setStopwatches(k.stopwatches);
        QStringList listed;
        // When there is no list view, the case counts as listing nothing.
        if (auto* rows = find<ui::VStack>("NotchSearchLayout.timers")) {
            for (ui::View* v : rows->subviews()) {
                auto* row = static_cast<MiniTimerRow*>(v);
                // A row holds either a timer or a stopwatch, and the label comes from whichever is
                // set.
                listed << (row->timer() ? row->timer()->label : row->stopwatch()->label);
            }
        }
        EXPECT_EQ(listed, k.listed);
    }
}
