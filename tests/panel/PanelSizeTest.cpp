/*
 * Tests panel sizing. PanelSizeRule::size maps flat inputs (tab flags, counts, measured heights,
 * room on screen) to a PanelSize whose last value is the centre height. NotchView::derive turns
 * live view state into those inputs plus a corner radius and a frame. Pure rule cases come first,
 * then derivation tests on the fixture's view, then service creation when the view joins a scene,
 * then the control center's growth within the screen.
 */
#include "PanelFixture.h"

#include "panel/PanelSizeRule.h"

#include <QGraphicsScene>

using panel::PanelSize;
using panel::PanelSizeRule;

TEST(PanelSizeRule, FirstMatchingRowDecides)
{
    using In = PanelSizeRule::Inputs;
    // Starts from default Inputs and applies one lambda's changes, so each row states only what
    // differs from the collapsed case.
    const auto with = [](auto change) {
        In in;
        change(in);
        return in;
    };
    // Among the rows, a visible HUD beats the settings tab, and an expanded clock beats dictation.
    // Twenty more dictated characters add 70 to the width (260 to 330), and 7 files give 350, the
    // same as 10 below, so the box list stops growing there.
    const struct {
        const char* name;
        In in;
        PanelSize size;
    } cases[] = {
        {"collapsed", In{}, {220, 38, 44}},
        {"collapsed, active timer", with([](In& i) { i.collapsedWidth = 360; }), {360, 38, 44}},
        {"HUD over a tab", with([](In& i) { i.hudVisible = true; i.showSettings = true; }), {200, 45, 70}},
        {"dictating 40 characters", with([](In& i) { i.isRecording = true; i.recognizedTextLength = 40; }), {330, 50, 55}},
        {"dictating 20 characters", with([](In& i) { i.isRecording = true; i.recognizedTextLength = 20; }), {260, 50, 55}},
        {"dictating with a timer", with([](In& i) { i.isRecording = true; i.collapsedWidth = 360; i.recognizedTextLength = 100; }),
            {540, 50, 55}},
        {"dictating while expanded on the clock",
            with([](In& i) { i.isRecording = true; i.panelExpanded = true; i.showClock = true; }), {450, 290, 320}},
        {"calendar", with([](In& i) { i.showCalendar = true; i.panelExpanded = true; }), {450, 290, 320}},
        {"box editing the clipboard", with([](In& i) { i.showBox = true; i.isEditingClipboard = true; }), {450, 290, 320}},
        {"box, 0 files", with([](In& i) { i.showBox = true; }), {350, 110, 140}},
        {"box, 4 files", with([](In& i) { i.showBox = true; i.droppedFilesCount = 4; }), {350, 230, 260}},
        {"box, 7 files", with([](In& i) { i.showBox = true; i.droppedFilesCount = 7; }), {350, 320, 350}},
        {"settings over the player", with([](In& i) { i.showSettings = true; i.showFullPlayer = true; }), {500, 370, 400}},
        {"player", with([](In& i) { i.showFullPlayer = true; }), {400, 160, 190}},
        {"mirror, smallest", with([](In& i) { i.showMirror = true; }), {590, 420, 450}},
        {"mirror, largest", with([](In& i) { i.showMirror = true; i.mirrorSize = {900, 675}; }), {900, 645, 675}},
        {"home", with([](In& i) { i.panelExpanded = true; }), {380, 97, 107}},
        {"home, two timers and a stopwatch", with([](In& i) { i.panelExpanded = true; i.activeCount = 3; }), {380, 177, 187}},
        {"home, search bar, two results, media row",
            with([](In& i) { i.panelExpanded = true; i.showSearchBar = true; i.resultsHeight = 80; i.mediaRowVisible = true; }),
            {380, 257, 267}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PanelSizeRule::size(c.in), c.size) << c.name;
}

TEST(PanelSizeRule, TheBoxTabAddsTheClipboardSectionBelowTheListsHeight)
{
    enum Clipboard { off, on, grown };
    const struct {
        int files;
        double list;
    } counts[] = {{0, 140}, {1, 180}, {3, 220}, {10, 350}};
    for (const auto& [files, list] : counts) {
        for (const Clipboard clipboard : {off, on, grown}) {
            PanelSizeRule::Inputs in;
            in.showBox = true;
            in.droppedFilesCount = files;
            in.clipboardShown = clipboard != off;
            in.clipboardExpanded = clipboard == grown;
            // The clipboard section adds 151 when shown and 351 when grown; the middle value is 30
            // less than the height, and the width stays 350.
            const double h = list + (clipboard == off ? 0 : clipboard == on ? 151 : 351);
            EXPECT_EQ(PanelSizeRule::size(in), (PanelSize{350, h - 30, h})) << files << " files, clipboard " << clipboard;
            in.clipboardShown = false;
            // The grown flag counts only while the section is shown.
            EXPECT_EQ(PanelSizeRule::size(in).centerHeight, list) << "grown but hidden: " << files << " files";
        }
    }

    // A short screen takes the height from the grown section, down to its
    // collapsed height, and only then from the list; never below the list's own rule.
    PanelSizeRule::Inputs in;
    in.showBox = true;
    in.droppedFilesCount = 3;
    in.clipboardShown = in.clipboardExpanded = true;
    const struct {
        double room, height, list;
    } rooms[] = {{1000, 571, 220}, {400, 400, 220}, {300, 300, 149}, {100, 220, 69}};
    for (const auto& r : rooms) {
        in.room = r.room;
        EXPECT_EQ(PanelSizeRule::size(in).centerHeight, r.height) << r.room;
        EXPECT_EQ(PanelSizeRule::boxListHeight(in), r.list) << r.room;
    }
    in.isEditingClipboard = true;
    EXPECT_EQ(PanelSizeRule::size(in), (PanelSize{450, 290, 320})) << "the editor keeps its own size";
}

class PanelDerivationTest : public PanelTest {};

TEST_F(PanelDerivationTest, FramesAtRestWithATimerAndUnderTheHud)
{
    // At rest the frame is 90 wider and 10 taller than the 220 by 44 panel.
    NotchView::Derived d = derived();
    EXPECT_FALSE(d.panelExpanded);
    EXPECT_EQ(d.size, (PanelSize{220, 38, 44}));
    EXPECT_EQ(d.cornerRadius, 15);
    EXPECT_EQ(d.frame, QSizeF(310, 54));

    // A running timer widens the collapsed panel to 360, so the frame becomes 450.
    startTimer(100);
    EXPECT_EQ(derived().frame, QSizeF(450, 54));

    // The volume change shows the HUD, which keeps the panel at its 200 by 70 size framed at 290
    // by 80; once the HUD hides after 2 s, the settings tab's size applies.
    view.showSettings.set(true);
    hud().setVolume(0.4);
    d = derived();
    EXPECT_TRUE(d.hudVisible);
    EXPECT_FALSE(d.panelExpanded) << "the HUD keeps the panel collapsed whatever tab is set";
    EXPECT_EQ(d.frame, QSizeF(290, 80));
    time().advance(2.0);
    EXPECT_EQ(derived().size, (PanelSize{500, 370, 400})) << "the tab's size returns when the HUD hides";

    hud().setVolume(0.4);
    settings().setEnableHUD(false);
    EXPECT_FALSE(derived().hudVisible) << "the preference hides the HUD";
}

TEST_F(PanelDerivationTest, ExpandedHomeAndTheSearch)
{
    // Hovering expands home to 380 by 107 with radius 20, and the frame then adds only 5 each way.
    view.isHovering.set(true);
    NotchView::Derived d = derived();
    EXPECT_EQ(d.size, (PanelSize{380, 97, 107}));
    EXPECT_EQ(d.cornerRadius, 20);
    EXPECT_EQ(d.frame, QSizeF(385, 112));

    view.showSearchBar.set(true);
    // Matching ignores case ("FIND" finds "Finder"); two results give a centre of 227, none give
    // 177, and an empty list reports a results height of 30.
    view.textInput.set(QStringLiteral("do"));
    EXPECT_EQ(view.filteredResults(), QStringList({"Downloads", "Documents"}));
    EXPECT_EQ(derived().size.centerHeight, 227);
    view.textInput.set(QStringLiteral("zzz"));
    EXPECT_EQ(derived().size.centerHeight, 177);
    view.textInput.set(QStringLiteral("FIND"));
    EXPECT_EQ(view.filteredResults(), QStringList({"Finder"}));
    view.textInput.set(QString(100000, QLatin1Char('x')));
    EXPECT_TRUE(view.filteredResults().isEmpty());
    EXPECT_EQ(derived().resultsHeight, 30);

    // forceCollapsed closes the panel even while the pointer hovers.
    view.forceCollapsed.set(true);
    view.textInput.set(QString());
    EXPECT_FALSE(derived().panelExpanded) << "closed under the pointer";
}

TEST_F(PanelDerivationTest, WindowScaleScalesTheFrameAsStored)
{
    // The frame is the rest frame of 310 by 54 times the stored scale, unclamped, so 7 gives 2170
    // by 378.
    const std::pair<double, QSizeF> cases[] = {{1.5, {465, 81}}, {7, {2170, 378}}, {0.5, {155, 27}}};
    for (const auto& [scale, frame] : cases) {
        settings().setWindowScale(scale);
        EXPECT_EQ(derived().frame, frame) << scale;
    }
}

TEST_F(PanelDerivationTest, ActiveTimersAndTheMediaRow)
{
    // Three of five timers count as active, with the ringing one listed first; one of two
    // stopwatches runs.
    clock().setTimers({TimerModel(300, 100, true), TimerModel(300, 50, true), TimerModel(300, 300), TimerModel(300, 0),
        TimerModel(300, 0, false, true)});
    clock().setStopwatches({StopwatchModel(0, true), StopwatchModel(5)});
    const QList<TimerModel> active = view.activeTimers();
    ASSERT_EQ(active.size(), 3);
    EXPECT_TRUE(active[0].isRinging);
    EXPECT_EQ(active[1].remaining, 50);
    EXPECT_EQ(view.runningStopwatches().size(), 1);
    view.manualExpanded.set(true);
    // Three timers and a stopwatch are four active items, adding 120 to home's 107, where the rule
    // table gives 80 for three.
    EXPECT_EQ(derived().size.centerHeight, 107 + 120) << "timer allowance for four active items";

    EXPECT_FALSE(derived().mediaRowVisible);
    // The media row shows once a track name is set, but not while the mirror is open.
    view.mediaManager().setTrackName(QStringLiteral("Song"));
    EXPECT_TRUE(derived().mediaRowVisible);
    view.showMirror.set(true);
    EXPECT_FALSE(derived().mediaRowVisible);
}

TEST(NotchViewServices, CreatedOnceWhenTheViewJoinsAScene)
{
    NotchView view;
    // Services are created only when the view joins a scene, yet derive already gives the rest
    // frame before that.
    EXPECT_FALSE(view.hasServices());
    EXPECT_EQ(view.derive().frame, QSizeF(310, 54)) << "at rest before the services exist";
    QGraphicsScene scene;
    scene.addItem(&view);
    ASSERT_TRUE(view.hasServices());
    ClockManager* clock = &view.clockManager();
    // A second install keeps the same clock manager.
    view.installServices();
    EXPECT_EQ(&view.clockManager(), clock);
    EXPECT_TRUE(testenv::logged("SpeechManager: Init complete.")) << "the speech service comes last";
    // The view lives on the stack, so it is removed first to keep the scene's destructor, which
    // deletes its items, from deleting it.
    scene.removeItem(&view);
}

TEST(PanelSize, TheControlCenterGrowsToItsContentWithinTheScreen)
{
    struct Case {
        double content, room, centre;
    };
    const Case cases[] = {
        {410, 1e9, 440}, // the content in sight
        {410, 400, 400}, // a short screen: what does not fit scrolls
        {200, 1e9, 320}, // never smaller than the other tabs
        {0, 1e9, 320},   // not measured yet
    };
    // The control center's centre height is content plus 30, capped by the room and never below
    // 320, which also covers an unmeasured 0.
    for (const Case& c : cases) {
        PanelSizeRule::Inputs in;
        in.panelExpanded = true;
        in.showControlCenter = true;
        in.showClock = true;
        in.controlCenterHeight = c.content;
        in.room = c.room;
        const PanelSize size = PanelSizeRule::size(in);
        EXPECT_EQ(size, (PanelSize{450, c.centre - 30, c.centre})) << c.content << " in " << c.room;
    }
}
