#include "FakeScheduler.h"
#include "FakeScriptHost.h"
#include "TestPlatform.h"

#include "media/MediaManager.h"
#include "media/NowPlayingView.h"
#include "media/VisualizerBar.h"
#include "media/WaveformVisualizer.h"
#include "platform/MusicScripts.h"
#include "status/HardwareMonitor.h"
#include "ui/Animator.h"
#include "ui/Button.h"
#include "ui/ScrollEvent.h"
#include "ui/Slider.h"
#include "ui/Symbol.h"
#include "ui/Text.h"

#include <QApplication>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QPainter>
#include <QTest>

#include "SceneSearch.h"
#include "Stage.h"

#include <gtest/gtest.h>

#include <cmath>

namespace scripts = platform::scripts;
using platform::ScriptResult;

namespace {

template <class T>
T* find(QGraphicsItem* root, const QString& name)
{
    return testenv::findItem<T>(root, name);
}

class NowPlayingViewTest : public ::testing::Test {
protected:
    NowPlayingViewTest()
    {
        ui::Animator::setEnabled(false);
        host.answer = [this](const QString& text, const QString&) {
            return text == scripts::nowPlayingProbe() ? probe : ScriptResult();
        };
        scene.addItem(view);
        view->setGeometry(QRectF(0, 0, 640, 260));
    }
    ~NowPlayingViewTest() override { ui::Animator::setEnabled(true); }

    void publish(const QString& name, const QString& artist, const QString& state, double position, double duration,
        bool loved = false)
    {
        probe = FakeScriptHost::probeAnswer(name, artist, state, position, duration, 0, loved, "Music");
        media.fetchTrackInfo();
        clock.runPending();
    }

    QString text(const QString& name) const { return find<ui::Text>(view, name)->text(); }
    ui::Symbol* symbolOf(const QString& buttonName) const
    {
        return static_cast<ui::Symbol*>(find<ui::Button>(view, buttonName)->label());
    }
    void click(QGraphicsItem* item)
    {
        const QPointF centre = item->boundingRect().center();
        QTest::mouseClick(graphicsView.viewport(), Qt::LeftButton, {},
            graphicsView.mapFromScene(item->mapToScene(centre)));
    }

    FakeScheduler& clock = testenv::scheduler();
    FakeScriptHost& host = testenv::scriptHost();
    ScriptResult probe = FakeScriptHost::probeAnswer({}, {}, "stopped", 0, 0, 0, false, {});
    MediaManager media;
    HardwareMonitor hardware;
    testenv::Stage stage{QSize(640, 260)};
    QGraphicsScene& scene = stage.scene;
    QGraphicsView& graphicsView = stage.view;
    NowPlayingView* view = new NowPlayingView(media, hardware);
};

TEST(NowPlayingViewFormat, FormatsMinutesAndSeconds)
{
    const QList<std::pair<double, QString>> cases = {{0, "0:00"}, {59.9, "0:59"}, {60, "1:00"}, {185, "3:05"},
        {3725, "62:05"}, {std::nan(""), "0:00"}, {INFINITY, "0:00"}, {1e30, "0:00"}};
    for (const auto& [seconds, expected] : cases)
        EXPECT_EQ(NowPlayingView::formatTime(seconds), expected) << seconds;
}

TEST(NowPlayingViewFormat, ScrollRulesClampToTheirRanges)
{
    EXPECT_DOUBLE_EQ(NowPlayingView::seekTarget(3, 100, -5), 0) << "not -7";
    EXPECT_DOUBLE_EQ(NowPlayingView::seekTarget(95, 100, 10), 100);
    EXPECT_DOUBLE_EQ(NowPlayingView::seekTarget(10, 100, 1.5), 13);
    EXPECT_DOUBLE_EQ(NowPlayingView::volumeTarget(0.5, 20), 0.6);
    EXPECT_DOUBLE_EQ(NowPlayingView::volumeTarget(0.99, 10), 1.0);
    EXPECT_DOUBLE_EQ(NowPlayingView::volumeTarget(0.01, -10), 0.0);
}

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
    QImage shot(640, 260, QImage::Format_ARGB32);
    shot.fill(Qt::transparent);
    QPainter painter(&shot);
    scene.render(&painter);
    painter.end();
    const QPoint tile = image->sceneBoundingRect().topLeft().toPoint();
    EXPECT_EQ(shot.pixelColor(tile + QPoint(5, 25)), QColor(Qt::red));
    EXPECT_EQ(shot.pixelColor(tile + QPoint(45, 25)), QColor(Qt::blue));
    EXPECT_LT(shot.pixelColor(tile + QPoint(0, 0)).alpha(), 100) << "rounded corner";
}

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
        clock.runPending();
        ASSERT_FALSE(host.calls.isEmpty());
        EXPECT_EQ(host.calls.last().text, c.text);
    }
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
    view->positionScrolled(ui::ScrollEvent{0, -5});
    EXPECT_DOUBLE_EQ(media.currentPosition(), 0);
    view->positionScrolled(ui::ScrollEvent{0, 100});
    EXPECT_DOUBLE_EQ(media.currentPosition(), 100) << "past the end seeks to the length exactly";
    EXPECT_EQ(text("elapsed"), QStringLiteral("1:40"));

    auto* slider = find<ui::Slider>(view, "position");
    const QPoint start = graphicsView.mapFromScene(slider->mapToScene(slider->boundingRect().center()));
    QTest::mousePress(graphicsView.viewport(), Qt::LeftButton, {}, start);
    EXPECT_NEAR(media.currentPosition(), 50, 5) << "a press on the middle of the track seeks there";
    QTest::mouseRelease(graphicsView.viewport(), Qt::LeftButton, {}, start);
    EXPECT_EQ(host.calls.last().text.left(scripts::seekHead().size()), scripts::seekHead());

    // A wheel over the position control reaches the scroll rule through the catcher.
    publish("Song", "Band", "paused", 50, 100);
    auto* catcher = find<ui::View>(view, "positionScroll");
    const QPoint at = graphicsView.mapFromScene(catcher->mapToScene(catcher->boundingRect().center()));
    const auto wheel = [&](QPoint pixels, QPoint angle) {
        QWheelEvent e(at, graphicsView.viewport()->mapToGlobal(at), pixels, angle, Qt::NoButton, Qt::NoModifier,
            pixels.isNull() ? Qt::NoScrollPhase : Qt::ScrollUpdate, false);
        QApplication::sendEvent(graphicsView.viewport(), &e);
    };
    wheel(QPoint(), QPoint(0, 120));
    EXPECT_DOUBLE_EQ(media.currentPosition(), 52) << "one notch is one line: 2 seconds";
    wheel(QPoint(0, -4), QPoint(0, -32));
    EXPECT_DOUBLE_EQ(media.currentPosition(), 44) << "a trackpad's 4 points back: 8 seconds";
}

TEST_F(NowPlayingViewTest, VolumeScrollSliderAndMute)
{
    view->volumeScrolled(ui::ScrollEvent{0, 20});
    EXPECT_DOUBLE_EQ(hardware.currentVolume(), 0.6);
    EXPECT_FALSE(hardware.showHUD()) << "the player's own volume raises no HUD over the player";
    EXPECT_DOUBLE_EQ(find<ui::Slider>(view, "volume")->value(), 0.6);

    view->volumeScrolled(ui::ScrollEvent{0, -1000});
    EXPECT_DOUBLE_EQ(hardware.currentVolume(), 0);
    EXPECT_EQ(symbolOf("mute")->name(), QStringLiteral("speaker.slash.fill"));
    EXPECT_EQ(symbolOf("mute")->color(), QColor(255, 59, 48));

    view->volumeScrolled(ui::ScrollEvent{0, 60});
    clock.advance(3);
    ASSERT_FALSE(hardware.showHUD());
    EXPECT_EQ(symbolOf("mute")->name(), QStringLiteral("speaker.wave.2.fill"));
    click(find<ui::Button>(view, "mute"));
    EXPECT_TRUE(hardware.isMuted());
    EXPECT_FALSE(hardware.showHUD()) << "the mute button never raises the HUD";
    EXPECT_DOUBLE_EQ(find<ui::Slider>(view, "volume")->value(), 0.3) << "the slider keeps its place";
    EXPECT_EQ(find<ui::Slider>(view, "volume")->size(), QSizeF(180, 10));
}

TEST(WaveformVisualizerTest, OneBarEveryThreePoints)
{
    for (const auto& [width, bars] : QList<std::pair<qreal, int>>{{300, 100}, {299, 99}, {3, 1}, {2, 0}, {0, 0}})
        EXPECT_EQ(WaveformVisualizer::barCount(width), bars) << width;
    WaveformVisualizer row(false);
    row.setGeometry(QRectF(0, 0, 299, 80));
    ASSERT_EQ(row.bars().size(), 99u);
    EXPECT_DOUBLE_EQ(row.bars().front()->geometry().left(), (299.0 - (3 * 99 - 1)) / 2) << "centred";
    EXPECT_DOUBLE_EQ(row.bars().front()->geometry().bottom(), 80) << "standing on the bottom edge";
    EXPECT_LT(row.bars().front()->opacity(), 0.1) << "faded at the edges";
    EXPECT_LT(row.bars().back()->opacity(), 0.1);
    EXPECT_DOUBLE_EQ(row.bars().at(49)->opacity(), 1.0) << "the middle third at full strength";
    row.setGeometry(QRectF(0, 0, 150, 80));
    EXPECT_EQ(row.bars().size(), 50u);
}

TEST(WaveformVisualizerTest, BarsMoveOnlyWhilePlaying)
{
    testenv::installFakes();
    FakeScheduler& clock = testenv::scheduler();
    WaveformVisualizer row(false);
    row.setGeometry(QRectF(0, 0, 30, 60));
    for (VisualizerBar* bar : row.bars())
        EXPECT_EQ(bar->height(), VisualizerBar::restHeight);
    EXPECT_EQ(clock.pendingCount(), 0) << "nothing is scheduled while not playing";

    row.setIsPlaying(true);
    std::vector<double> first;
    for (VisualizerBar* bar : row.bars()) {
        EXPECT_GE(bar->height(), 4);
        EXPECT_LE(bar->height(), 60);
        first.push_back(bar->height());
    }
    clock.advance(0.2);
    int moved = 0;
    for (size_t i = 0; i < first.size(); ++i)
        moved += row.bars()[i]->height() != first[i] ? 1 : 0;
    EXPECT_EQ(moved, static_cast<int>(first.size())) << "every bar takes a new height within 0.2 s";

    row.setIsPlaying(false);
    clock.advance(1);
    for (VisualizerBar* bar : row.bars())
        EXPECT_EQ(bar->height(), VisualizerBar::restHeight);
    EXPECT_EQ(clock.pendingCount(), 0) << "nothing runs while paused";

    row.setIsPlaying(true);
    EXPECT_GT(clock.pendingCount(), 0);
    row.setGeometry(QRectF(0, 0, 0, 60));
    EXPECT_EQ(clock.pendingCount(), 0) << "a bar that leaves takes its pending step with it";
    clock.advance(1);
}

} // namespace
