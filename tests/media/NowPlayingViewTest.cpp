/*
 * Tests the now-playing panel and the bar visualizer against a fake scheduler and a fake script
 * host, so time, script answers and script calls are all under the test's control. The panel
 * fixture makes the host answer the now-playing probe with whatever probe holds. publish swaps
 * that answer, asks the media manager to fetch, then runs the scheduler's pending work, so the
 * view has updated before any check. Static helpers are checked against value tables. The
 * visualizer tests drive virtual time by hand and compare what is painted with the bars' own
 * heights.
 */
#include "FakeScheduler.h"
#include "FakeScriptHost.h"
#include "TestPlatform.h"

#include "media/MediaManager.h"
#include "media/NowPlayingView.h"
#include "media/VisualizerBar.h"
#include "media/WaveformVisualizer.h"
#include "platform/MusicScripts.h"
#include "platform/ScrollEvent.h"
#include "status/HardwareMonitor.h"
#include "ui/Animator.h"
#include "ui/Button.h"
#include "ui/Slider.h"
#include "ui/Symbol.h"
#include "ui/Text.h"

#include <QApplication>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QStyleOptionGraphicsItem>
#include <QTest>

#include "SceneSearch.h"
#include "Stage.h"

#include <gtest/gtest.h>

#include <cmath>

namespace scripts = platform::scripts;
using platform::ScriptResult;

namespace {

// Thin forward to the shared scene search; the tests treat a null result as proof that an item is
// absent.
template <class T>
T* find(QGraphicsItem* root, const QString& name)
{
    return testenv::findItem<T>(root, name);
}

class NowPlayingViewTest : public ::testing::Test {
protected:
    // Animations are switched off so each change the view makes lands at once instead of over
    // later frames.
    NowPlayingViewTest()
    {
        ui::Animator::setEnabled(false);
        // The lambda reads probe when it is called, not when it is built, so each later publish
        // changes what the next fetch sees; every other script gets an empty ScriptResult.
        host.answer = [this](const QString& text, const QString&) {
            return text == scripts::nowPlayingProbe() ? probe : ScriptResult();
        };
        // Once added, the scene owns the view, which is why the fixture never deletes it. The 640
        // by 260 geometry matches the stage, and it later fixes the visualizer at 640 / 3 = 213
        // bars.
        scene.addItem(view);
        view->setGeometry(QRectF(0, 0, 640, 260));
    }
    // Animations are turned back on so tests outside this fixture see the default.
    ~NowPlayingViewTest() override { ui::Animator::setEnabled(true); }

    // Replaces the probe answer, then fetchTrackInfo asks the host and runPending delivers the
    // answer, so the view shows the new track by the time publish returns. loved defaults to
    // false, which is why clicking love later sends love(true).
    void publish(const QString& name, const QString& artist, const QString& state, double position, double duration,
        bool loved = false)
    {
        probe = FakeScriptHost::probeAnswer(name, artist, state, position, duration, 0, loved, "Music");
        media.fetchTrackInfo();
        clock.runPending();
    }

    QString text(const QString& name) const { return find<ui::Text>(view, name)->text(); }
    // Tests read a button's icon name and colour through this symbol rather than through the
    // button itself.
    ui::Symbol* symbolOf(const QString& buttonName) const
    {
        return static_cast<ui::Symbol*>(find<ui::Button>(view, buttonName)->label());
    }
    // Maps the item's centre through the scene into viewport coordinates, so the click goes
    // through the real view's hit-testing and reaches whatever item lies on top at that point.
    void click(QGraphicsItem* item)
    {
        const QPointF centre = item->boundingRect().center();
        QTest::mouseClick(graphicsView.viewport(), Qt::LeftButton, {},
            graphicsView.mapFromScene(item->mapToScene(centre)));
    }

    // Members are built in declaration order, so the clock, host, probe, media and hardware exist
    // before the view that takes media and hardware. In reverse order, the stage and its scene are
    // destroyed before media and hardware.
    FakeScheduler& clock = testenv::scheduler();
    FakeScriptHost& host = testenv::scriptHost();
    // The starting answer is a stopped, empty track, so a fetch made before any publish sees
    // nothing playing.
    ScriptResult probe = FakeScriptHost::probeAnswer({}, {}, "stopped", 0, 0, 0, false, {});
    MediaManager media;
    HardwareMonitor hardware;
    testenv::Stage stage{QSize(640, 260)};
    QGraphicsScene& scene = stage.scene;
    QGraphicsView& graphicsView = stage.view;
    NowPlayingView* view = new NowPlayingView(media, hardware);
};

// The table pins the rounding and range rules: 59.9 shows as 0:59, so seconds are cut down, not
// rounded. 3725 shows as 62:05, so minutes never roll over into hours. NaN, infinity and 1e30 all
// show 0:00.
TEST(NowPlayingViewFormat, FormatsMinutesAndSeconds)
{
    const QList<std::pair<double, QString>> cases = {{0, "0:00"}, {59.9, "0:59"}, {60, "1:00"}, {185, "3:05"},
        {3725, "62:05"}, {std::nan(""), "0:00"}, {INFINITY, "0:00"}, {1e30, "0:00"}};
    for (const auto& [seconds, expected] : cases)
        EXPECT_EQ(NowPlayingView::formatTime(seconds), expected) << seconds;
}

// The cases show that one scroll unit moves the position 2 seconds: 3 + 2·(-5) = -7 clamps to 0,
// 95 + 20 = 115 clamps to the length 100, and 10 + 2·1.5 = 13. For volume one unit is 0.005: 0.5 +
// 0.1 = 0.6, 0.99 + 0.05 clamps to 1.0, and 0.01 - 0.05 clamps to 0.
TEST(NowPlayingViewFormat, ScrollRulesClampToTheirRanges)
{
    EXPECT_DOUBLE_EQ(NowPlayingView::seekTarget(3, 100, -5), 0) << "not -7";
    EXPECT_DOUBLE_EQ(NowPlayingView::seekTarget(95, 100, 10), 100);
    EXPECT_DOUBLE_EQ(NowPlayingView::seekTarget(10, 100, 1.5), 13);
    EXPECT_DOUBLE_EQ(NowPlayingView::volumeTarget(0.5, 20), 0.6);
    EXPECT_DOUBLE_EQ(NowPlayingView::volumeTarget(0.99, 10), 1.0);
    EXPECT_DOUBLE_EQ(NowPlayingView::volumeTarget(0.01, -10), 0.0);
}

// A paused track with no artist: the artist falls back to a fixed label, the right-hand time is
// the full length (185 s = 3:05), the button offers play, and no visualizer exists until playback
// starts.
TEST_F(NowPlayingViewTest, ShowsTheTrackAsPublished)
{
    publish("Song", "", "paused", 0, 185);
    EXPECT_EQ(text("title"), QStringLiteral("Song"));
    EXPECT_EQ(text("artist"), QStringLiteral("Unknown Artist"));
    EXPECT_EQ(text("elapsed"), QStringLiteral("0:00"));
    EXPECT_EQ(text("duration"), QStringLiteral("3:05")) << "the whole length, not the time left";
    EXPECT_EQ(symbolOf("playPause")->name(), QStringLiteral("play.fill"));
    EXPECT_EQ(symbolOf("love")->name(), QStringLiteral("star"));
    EXPECT_FALSE(find<WaveformVisualizer>(view, "WaveformVisualizer")) << "no visualizer while paused";
    EXPECT_TRUE(find<ui::View>(view, "artworkPlaceholder"));
    EXPECT_EQ(find<ui::Slider>(view, "position")->maximum(), 185);
    EXPECT_EQ(find<ui::Button>(view, "addToLibrary")->toolTip(), QStringLiteral("Add to Library"));

    // An empty title falls back to a fixed label, and a loved track fills the star in yellow. The
    // 65 s position shows as 1:05 and moves the slider to 65.
    publish("", "Band", "playing", 65, 185, true);
    EXPECT_EQ(text("title"), QStringLiteral("Not Playing"));
    EXPECT_EQ(text("artist"), QStringLiteral("Band"));
    EXPECT_EQ(text("elapsed"), QStringLiteral("1:05"));
    EXPECT_DOUBLE_EQ(find<ui::Slider>(view, "position")->value(), 65);
    EXPECT_EQ(symbolOf("playPause")->name(), QStringLiteral("pause.fill"));
    EXPECT_EQ(symbolOf("love")->name(), QStringLiteral("star.fill"));
    EXPECT_EQ(symbolOf("love")->color(), QColor(255, 204, 0));
    auto* visualizer = find<WaveformVisualizer>(view, "WaveformVisualizer");
    ASSERT_TRUE(visualizer);
    EXPECT_TRUE(visualizer->isPlaying());
    EXPECT_EQ(visualizer->acceptedMouseButtons(), Qt::NoButton);
    EXPECT_EQ(visualizer->bars().size(), 640u / 3) << "the visualizer takes the whole width";

    // Red on the left half, blue on the right: scaled to fill, the square shows both, cropped, with round corners.
    QImage wide(90, 60, QImage::Format_ARGB32);
    wide.fill(Qt::blue);
    QPainter(&wide).fillRect(0, 0, 45, 60, Qt::red);
    media.setAlbumArt(wide);
    EXPECT_FALSE(find<ui::View>(view, "artworkPlaceholder"));
    auto* image = find<ui::View>(view, "artworkImage");
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), QSizeF(50, 50));
    // The whole scene is drawn onto a transparent image, so a corner pixel left mostly transparent
    // shows the rounding.
    QImage shot(640, 260, QImage::Format_ARGB32);
    shot.fill(Qt::transparent);
    QPainter painter(&shot);
    scene.render(&painter);
    painter.end();
    const QPoint tile = image->sceneBoundingRect().topLeft().toPoint();
    // Scaled to fill the 50-point square, the 90 by 60 picture becomes 75 by 50, with the red/blue
    // split at x = 37.5. Whichever 50-point window is cut from it, x = 5 lands on red and x = 45
    // lands on blue.
    EXPECT_EQ(shot.pixelColor(tile + QPoint(5, 25)), QColor(Qt::red));
    EXPECT_EQ(shot.pixelColor(tile + QPoint(45, 25)), QColor(Qt::blue));
    EXPECT_LT(shot.pixelColor(tile + QPoint(0, 0)).alpha(), 100) << "rounded corner";
}

// Both texts run far past the panel's width. The checks are that the button group keeps its exact
// rectangle, and that the title stops at the buttons' left edge, stays on one line and shows the
// tags as plain characters.
TEST_F(NowPlayingViewTest, LongTextsStayOnOneLineAndLeaveTheButtonsTheirSize)
{
    publish("Song", "Band", "playing", 0, 100);
    const QRectF before = find<ui::View>(view, "buttons")->sceneBoundingRect();
    publish(QStringLiteral("<b>Markup</b> ") + QString(200, QLatin1Char('x')), QString(200, QLatin1Char('y')), "playing",
        0, 100);
    auto* buttons = find<ui::View>(view, "buttons");
    EXPECT_EQ(buttons->sceneBoundingRect(), before);
    auto* title = find<ui::Text>(view, "title");
    EXPECT_TRUE(title->text().startsWith(QStringLiteral("<b>Markup</b>"))) << "shown verbatim";
    EXPECT_LE(title->sceneBoundingRect().right(), buttons->sceneBoundingRect().left());
    EXPECT_LT(title->size().height(), 20) << "one line";
}

TEST_F(NowPlayingViewTest, ControlsCallTheirOperations)
{
    publish("Song", "Band", "playing", 10, 100);
    // Clears the calls that publish's fetch made, so each case checks only the call its own click
    // produced.
    host.calls.clear();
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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        click(find<ui::Button>(view, c.button));
        // The click queues the script; running the pending work lets it reach the host before the
        // check.
        clock.runPending();
        ASSERT_FALSE(host.calls.isEmpty());
        EXPECT_EQ(host.calls.last().text, c.text);
    }
    // The artwork, title and artist run no script. Each calls MediaManager, which logs one line,
    // and the expected list also pins the order of those lines.
    testenv::clearLog();
    click(find<ui::View>(view, "artwork"));
    click(find<ui::Text>(view, "title"));
    click(find<ui::Text>(view, "artist"));
    EXPECT_EQ(testenv::logLines(), (QStringList{"MediaManager: revealAlbum called", "MediaManager: revealTrack called",
                                       "MediaManager: revealArtist called"}));
}

TEST_F(NowPlayingViewTest, PositionSliderAndScrollSeek)
{
    publish("Song", "Band", "paused", 3, 100);
    // From 3 s, -5 units would land at -7 s and clamp to 0. Then +100 units from 0 clamp to the
    // 100 s length, which shows as 1:40.
    view->positionScrolled(platform::ScrollEvent{0, -5});
    EXPECT_DOUBLE_EQ(media.currentPosition(), 0);
    view->positionScrolled(platform::ScrollEvent{0, 100});
    EXPECT_DOUBLE_EQ(media.currentPosition(), 100) << "past the end seeks to the length exactly";
    EXPECT_EQ(text("elapsed"), QStringLiteral("1:40"));

    auto* slider = find<ui::Slider>(view, "position");
    const QPoint start = graphicsView.mapFromScene(slider->mapToScene(slider->boundingRect().center()));
    QTest::mousePress(graphicsView.viewport(), Qt::LeftButton, {}, start);
    // The position already changes on the press, before any release, and only to within 5 s of the
    // middle.
    EXPECT_NEAR(media.currentPosition(), 50, 5) << "a press on the middle of the track seeks there";
    QTest::mouseRelease(graphicsView.viewport(), Qt::LeftButton, {}, start);
    EXPECT_EQ(host.calls.last().text.left(scripts::seekHead().size()), scripts::seekHead());

    // A wheel over the position control reaches the scroll rule through the catcher.
    publish("Song", "Band", "paused", 50, 100);
    auto* catcher = find<ui::View>(view, "positionScroll");
    const QPoint at = graphicsView.mapFromScene(catcher->mapToScene(catcher->boundingRect().center()));
    const auto wheel = [&](QPoint pixels, QPoint angle) {
        // The phase marks a trackpad-style event only when a pixel delta is given; a plain wheel
        // notch has no phase and carries only an angle delta.
        QWheelEvent e(at, graphicsView.viewport()->mapToGlobal(at), pixels, angle, Qt::NoButton, Qt::NoModifier,
            pixels.isNull() ? Qt::NoScrollPhase : Qt::ScrollUpdate, false);
        QApplication::sendEvent(graphicsView.viewport(), &e);
    };
    // An angle delta of 120 is one notch, so the position moves from 50 s to 52 s.
    wheel(QPoint(), QPoint(0, 120));
    EXPECT_DOUBLE_EQ(media.currentPosition(), 52) << "one notch is one line: 2 seconds";
    // When a pixel delta is present it is used instead of the angle: -4 points at 2 s each take 52
    // s down to 44 s, while -32 of angle would be only about a quarter of a notch.
    wheel(QPoint(0, -4), QPoint(0, -32));
    EXPECT_DOUBLE_EQ(media.currentPosition(), 44) << "a trackpad's 4 points back: 8 seconds";
}

TEST_F(NowPlayingViewTest, VolumeScrollSliderAndMute)
{
    // The monitor starts at 0.5 here, so 20 units at 0.005 each give 0.6.
    view->volumeScrolled(platform::ScrollEvent{0, 20});
    EXPECT_DOUBLE_EQ(hardware.currentVolume(), 0.6);
    EXPECT_FALSE(hardware.showHUD()) << "the player's own volume raises no HUD over the player";
    EXPECT_DOUBLE_EQ(find<ui::Slider>(view, "volume")->value(), 0.6);

    // -1000 units would be -5.0 and clamp to 0, which also switches the mute button to the red
    // slashed speaker.
    view->volumeScrolled(platform::ScrollEvent{0, -1000});
    EXPECT_DOUBLE_EQ(hardware.currentVolume(), 0);
    EXPECT_EQ(symbolOf("mute")->name(), QStringLiteral("speaker.slash.fill"));
    EXPECT_EQ(symbolOf("mute")->color(), QColor(255, 59, 48));

    // 60 units from 0 give 0.3. Advancing 3 s lets any timers started by the volume change run
    // before the HUD is checked.
    view->volumeScrolled(platform::ScrollEvent{0, 60});
    clock.advance(3);
    ASSERT_FALSE(hardware.showHUD());
    EXPECT_EQ(symbolOf("mute")->name(), QStringLiteral("speaker.wave.2.fill"));
    // Muting leaves the stored volume alone, so the slider stays at 0.3 rather than dropping to 0.
    click(find<ui::Button>(view, "mute"));
    EXPECT_TRUE(hardware.isMuted());
    EXPECT_FALSE(hardware.showHUD()) << "the mute button never raises the HUD";
    EXPECT_DOUBLE_EQ(find<ui::Slider>(view, "volume")->value(), 0.3) << "the slider keeps its place";
    EXPECT_EQ(find<ui::Slider>(view, "volume")->size(), QSizeF(180, 10));
}

// Three points per bar, rounded down: 299 gives 99 bars and 2 gives none. With 99 bars the row is
// 3·99 - 1 = 296 wide, with no gap after the last bar, which leaves 3 points split as 1.5 on each
// side.
TEST(WaveformVisualizerTest, OneBarEveryThreePoints)
{
    for (const auto& [width, bars] : QList<std::pair<qreal, int>>{{300, 100}, {299, 99}, {3, 1}, {2, 0}, {0, 0}})
        EXPECT_EQ(WaveformVisualizer::barCount(width), bars) << width;
    WaveformVisualizer row(false);
    row.setGeometry(QRectF(0, 0, 299, 80));
    ASSERT_EQ(row.bars().size(), 99u);
    EXPECT_DOUBLE_EQ(row.column(0).left(), (299.0 - (3 * 99 - 1)) / 2) << "centred";
    EXPECT_DOUBLE_EQ(row.column(0).bottom(), 80) << "standing on the bottom edge";
    EXPECT_LT(row.maskOpacity(0), 0.1) << "faded at the edges";
    EXPECT_LT(row.maskOpacity(98), 0.1);
    EXPECT_DOUBLE_EQ(row.maskOpacity(49), 1.0) << "the middle third at full strength";
    // Changing the width rebuilds the bars: 150 / 3 = 50.
    row.setGeometry(QRectF(0, 0, 150, 80));
    EXPECT_EQ(row.bars().size(), 50u);
}

// The frame clock samples the bars; it does not set their rhythm. Frames of
// any rate and a clock that stopped a while: each step comes 0.05 to 0.2
// seconds after the one before, and none is left overdue.
TEST(WaveformVisualizerTest, BarsKeepTheirRhythmWhateverTheFrames)
{
    // The cases differ only in the frame spacing and in one long stop.
    struct Case {
        const char* name;
        double frame;
        double pause; // the clock stops this long halfway
    };
    const Case cases[] = {{"60 frames a second", 1.0 / 60, 0}, {"30 frames a second", 1.0 / 30, 0},
        {"frames nearly the shortest delay apart", 0.045, 0}, {"a stopped clock", 1.0 / 30, 30}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VisualizerBar bar(true, 0);
        // steps starts with a 0 placeholder ahead of the first scheduled step; the gap loop below
        // skips it by starting at index 1.
        std::vector<double> steps{0, bar.nextStep()};
        double t = 0;
        while (t < 20 + c.pause) {
            t += c.frame;
            // This holds only on the first frame at or past 10 s. The jump then carries t past 10
            // + pause, so the clock stops only once.
            if (c.pause > 0 && t >= 10 && t < 10 + c.frame)
                t += c.pause;
            // Each frame must report that the bar is still moving, must leave its next step in the
            // future, and must keep its height within 4 to 60.
            ASSERT_TRUE(bar.advance(t));
            EXPECT_GT(bar.nextStep(), t) << "no step left due at " << t;
            // A frame that passes no step leaves nextStep unchanged, so only new step times are
            // recorded.
            if (bar.nextStep() != steps.back())
                steps.push_back(bar.nextStep());
            EXPECT_GE(bar.height(), 4);
            EXPECT_LE(bar.height(), 60);
        }
        int late = 0;
        for (size_t i = 1; i + 1 < steps.size(); ++i) {
            const double gap = steps[i + 1] - steps[i];
            // Frames that find a step overdue by more than the longest delay start afresh.
            if (gap > VisualizerBar::longestDelay + 1e-9 && c.pause > 0) {
                ++late;
                continue;
            }
            EXPECT_GE(gap, VisualizerBar::shortestDelay - 1e-9) << i;
            EXPECT_LE(gap, VisualizerBar::longestDelay + 1e-9) << i;
        }
        EXPECT_LE(late, 1) << "a stopped clock's missed steps are not replayed one by one";
        // Five to twenty steps a second, at any frame rate.
        EXPECT_GE(static_cast<double>(steps.size()), 5 * 20 - 5);
    }
}

// A shown row of 100 bars in virtual time.
class ShownVisualizer : public ::testing::Test {
protected:
    // A width of 300 points gives 100 bars.
    ShownVisualizer()
    {
        stage.scene.addItem(row);
        row->setGeometry(QRectF(0, 0, 300, 200));
    }
    // The test below may delete the row itself and null the pointer. Deleting a null pointer does
    // nothing, so this destructor holds either way.
    ~ShownVisualizer() override { delete row; }
    std::vector<double> heights() const
    {
        std::vector<double> h;
        for (const VisualizerBar& bar : row->bars())
            h.push_back(bar.height());
        return h;
    }

    FakeScheduler& clock = testenv::scheduler();
    testenv::Stage stage{QSize(300, 200)};
    WaveformVisualizer* row = new WaveformVisualizer(false);
};

TEST_F(ShownVisualizer, OneFrameClockMovesEveryBarOnlyWhileShownAndPlaying)
{
    // While not playing, every bar stands at rest height and no frame callback is scheduled.
    for (double h : heights())
        EXPECT_EQ(h, VisualizerBar::restHeight);
    EXPECT_FALSE(row->isTicking());
    EXPECT_EQ(clock.pendingCount(), 0) << "nothing is scheduled while not playing";

    row->setIsPlaying(true);
    const std::vector<double> first = heights();
    for (double h : first) {
        EXPECT_GE(h, 4);
        EXPECT_LE(h, 60);
    }
    // All the bars share one scheduled callback rather than each having its own.
    EXPECT_EQ(clock.pendingCount(), 1) << "one clock for all 100 bars";
    // 0.2 s covers the longest wait before a bar's next step, and one frame interval more lets
    // that step show.
    clock.advance(0.2 + WaveformVisualizer::frameInterval);
    int moved = 0;
    for (size_t i = 0; i < first.size(); ++i)
        moved += heights()[i] != first[i] ? 1 : 0;
    EXPECT_EQ(moved, static_cast<int>(first.size())) << "every bar takes a new height within 0.2 s (and the frame that shows it)";

    // Hiding cancels the callback, and showing again restarts it while the row is still playing.
    row->setVisible(false);
    EXPECT_EQ(clock.pendingCount(), 0) << "hidden: the clock stops";
    row->setVisible(true);
    EXPECT_TRUE(row->isTicking());

    // height() is at rest immediately after pausing. shownHeight(now) is checked only after a
    // second of frames, by which point nothing remains scheduled.
    row->setIsPlaying(false);
    for (double h : heights())
        EXPECT_EQ(h, VisualizerBar::restHeight);
    clock.advance(1);
    EXPECT_EQ(clock.pendingCount(), 0) << "paused: the bars settle, then nothing runs";
    for (const VisualizerBar& bar : row->bars())
        EXPECT_EQ(bar.shownHeight(ui::Animator::instance().now()), VisualizerBar::restHeight);

    row->setIsPlaying(true);
    EXPECT_EQ(clock.pendingCount(), 1);
    // Deleting a playing row must cancel its callback; nulling the pointer keeps the fixture's
    // destructor from deleting it a second time.
    delete row;
    row = nullptr;
    EXPECT_EQ(clock.pendingCount(), 0) << "a row that goes takes its clock with it";
}

TEST_F(ShownVisualizer, FramesRepaintOnlyTheStripTheBarsStandInAndDrawEachBar)
{
    // What the window repaints, in the view's coordinates (those of the scene here).
    struct Painted : QObject {
        QRegion region;
        int paints = 0;
        // Counts each paint of the viewport and collects its region; returning false lets the
        // paint go through as usual.
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::Paint) {
                region += static_cast<QPaintEvent*>(e)->region();
                ++paints;
            }
            return false;
        }
    } painted;
    // The view's first paints show it all; the frames after them count.
    // On black, where the bars show.
    stage.view.setBackgroundBrush(Qt::black);
    // Waits until the window is on screen, since the paints and the screen grab below need a real,
    // exposed window.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&stage.view));
    row->setIsPlaying(true);
    // Three warm-up frames run before the filter is installed, so the view's first full paints are
    // not counted.
    for (int frame = 0; frame < 3; ++frame) {
        clock.advance(WaveformVisualizer::frameInterval);
        QApplication::processEvents();
    }
    stage.view.viewport()->installEventFilter(&painted);
    for (int frame = 0; frame < 30; ++frame) {
        const int before = painted.paints;
        clock.advance(WaveformVisualizer::frameInterval);
        // The paint is counted before processEvents runs, so it must have happened inside advance
        // itself.
        EXPECT_EQ(painted.paints, before + 1) << "each frame is drawn on the clock's own turn of the event loop, once";
        QApplication::processEvents();
    }
    ASSERT_GT(painted.paints, 5);
    // 200 - 60 - 4 = 136: nothing above the strip where a full-height bar can stand gets
    // repainted.
    EXPECT_GE(painted.region.boundingRect().top(), 200 - 60 - 4) << "the tallest bar is 60 points, and a few for antialiasing";
    EXPECT_LE(painted.region.boundingRect().bottom(), 200);

    // What the window shows after all those strips is what drawing it whole shows now.
    const QImage shown = stage.view.screen()->grabWindow(stage.view.winId()).toImage().convertToFormat(QImage::Format_ARGB32);
    const QImage whole = stage.view.viewport()->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(shown.size(), whole.size());
    int differing = 0;
    for (int y = 0; y < whole.height(); ++y)
        for (int x = 0; x < whole.width(); ++x)
            differing += shown.pixel(x, y) != whole.pixel(x, y) ? 1 : 0;
    EXPECT_EQ(differing, 0);

    // Each bar is drawn at its height: white at 15 % (less in the faded thirds) up to its top.
    QImage image(300, 200, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    stage.scene.render(&painter, QRectF(0, 0, 300, 200), QRectF(0, 0, 300, 200));
    painter.end();
    const double now = ui::Animator::instance().now();
    // Bars 40, 50 and 60 lie in the middle third, where the mask is at full strength, so the alpha
    // near the bottom should be 255 × 0.15 ≈ 38.
    for (size_t i : {40u, 50u, 60u}) {
        const QRectF c = row->column(i);
        const int x = static_cast<int>(c.center().x());
        const double h = row->bars()[i].shownHeight(now);
        EXPECT_NEAR(qAlpha(image.pixel(x, 198)), 255 * 0.15, 3) << i;
        // Two points inside the top edge must be painted and three points above it must be empty,
        // which leaves room for antialiasing.
        EXPECT_GT(qAlpha(image.pixel(x, static_cast<int>(200 - h + 2))), 0) << i << " up to its height";
        EXPECT_EQ(qAlpha(image.pixel(x, static_cast<int>(200 - h - 3))), 0) << i << " and no higher";
    }
}

// Each frame draws the capsules the paint engine would draw, one by one: at
// rest, off the pixel grid, zoomed in and out (where bars share pixels).
TEST_F(ShownVisualizer, DrawsTheCapsulesThePaintEngineDraws)
{
    row->setIsPlaying(true);
    clock.advance(0.5);
    // A new layout takes the heights of this instant.
    row->setGeometry(QRectF(0, 0, 300, 199));
    row->setGeometry(QRectF(0, 0, 300, 200));
    const double now = ui::Animator::instance().now();
    // The placements are the identity, a sub-pixel shift, a 1.1 zoom, and a 0.7 zoom with a shift.
    // The 340 by 230 canvas holds the 1.1 zoom's 330 by 220.
    const QTransform placements[] = {
        QTransform(),
        QTransform::fromTranslate(0.5, 0.25),
        QTransform::fromScale(1.1, 1.1),
        QTransform::fromTranslate(3, 2).scale(0.7, 0.7),
    };
    for (const QTransform& placement : placements) {
        SCOPED_TRACE(testing::Message() << placement.dx() << "," << placement.dy() << " x" << placement.m11());
        QImage drawn(340, 230, QImage::Format_ARGB32_Premultiplied);
        drawn.fill(Qt::transparent);
        {
            QPainter p(&drawn);
            p.setTransform(placement);
            QStyleOptionGraphicsItem option;
            // Exposing the whole bounding rect asks the row to paint every bar.
            option.exposedRect = row->boundingRect();
            row->paint(&p, &option, nullptr);
        }
        QImage expected(drawn.size(), drawn.format());
        expected.fill(Qt::transparent);
        {
            // The reference draws each bar as an antialiased rounded rectangle with 1-point
            // corners and no outline. Its colour is white at 15 % scaled by the edge mask, and it
            // rises from the column's bottom to the bar's shown height.
            QPainter p(&expected);
            p.setTransform(placement);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            for (size_t i = 0; i < row->bars().size(); ++i) {
                const QRectF c = row->column(i);
                const double h = row->bars()[i].shownHeight(now);
                const QRectF bar(c.left(), c.bottom() - h, VisualizerBar::width, h);
                p.setBrush(QColor::fromRgbF(1, 1, 1, static_cast<float>(0.15 * row->maskOpacity(i))));
                p.drawRoundedRect(bar, 1, 1);
            }
        }
        qint64 drawnSum = 0;
        qint64 expectedSum = 0;
        int worst = 0;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x) {
                drawnSum += qAlpha(drawn.pixel(x, y));
                expectedSum += qAlpha(expected.pixel(x, y));
                // worst catches a single badly drawn pixel, while the alpha sums catch a small
                // error spread over many pixels.
                worst = std::max(worst, std::abs(qAlpha(drawn.pixel(x, y)) - qAlpha(expected.pixel(x, y))));
            }
        EXPECT_LE(worst, 8) << "no pixel far from the engine's";
        // Total coverage must be within 1 % of the reference's.
        EXPECT_NEAR(static_cast<double>(drawnSum), static_cast<double>(expectedSum), 0.01 * static_cast<double>(expectedSum));
    }
}

} // namespace
