/*
 * Checks the swipe and scroll handling built on platform::ScrollEvent. ScrollGestureView passes
 * every event to its scroll closure and fires left, right and back swipes. SwipeGestureModifier
 * and onSwipe fire back and forward and log each detection. ScrollEvent::fromWheel turns Qt wheel
 * data into phased line or point deltas. The later tests feed report streams through
 * platform::QtInputEvents on a real view, checking that touchpad swipes fire once, wheels never
 * swipe, fine wheels scroll as far as notches do, and gestures begin only once the input moves
 * something.
 */
#include "FakeScheduler.h"
#include "TestPlatform.h"
#include "WheelReports.h"

#include "platform/QtInputEvents.h"
#include "ui/ScrollGestureView.h"
#include "ui/ScrollView.h"
#include "ui/Stack.h"
#include "ui/SwipeGestureModifier.h"
#include "ui/ZStack.h"

#include <QApplication>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using Phase = platform::ScrollEvent::Phase;

// Fields go in the order deltaX, deltaY, phase, momentum phase, with no momentum by default.
platform::ScrollEvent scroll(double dx, double dy, Phase phase, Phase momentum = Phase::none)
{
    return {dx, dy, phase, momentum};
}

} // namespace

TEST(ScrollGestureView, SwipesFireOnTheFirstEventOfAPhaseAboveTheThresholds)
{
    struct Case {
        platform::ScrollEvent event;
        const char* calls;
    };
    // The cases bound the thresholds. The horizontal size must exceed 15 (15 fails, 15.5 passes)
    // and the vertical must stay under 10 (10 fails, 9.9 passes). Only a began phase or a began
    // momentum phase counts. A positive dx fires right; a negative one fires left and then back.
    const Case cases[] = {
        {scroll(20, 3, Phase::began), "scroll right"},
        {scroll(-20, 3, Phase::began), "scroll left back"},
        {scroll(15, 0, Phase::began), "scroll"},
        {scroll(-20, 10, Phase::began), "scroll"},
        {scroll(40, 0, Phase::changed), "scroll"},
        {scroll(-15.5, 0, Phase::began), "scroll left back"},
        {scroll(-16, 9.9, Phase::none, Phase::began), "scroll left back"},
        {scroll(16, 0, Phase::ended, Phase::changed), "scroll"},
    };
    for (const Case& c : cases) {
        QStringList calls;
        // The scroll closure runs first for every event, before any swipe closure.
        ScrollGestureView view([&](const platform::ScrollEvent&) { calls << "scroll"; }, [&] { calls << "back"; },
            [&] { calls << "left"; }, [&] { calls << "right"; });
        view.scrollWheel(c.event);
        EXPECT_EQ(calls.join(' '), QString::fromLatin1(c.calls)) << c.event.deltaX << " " << c.event.deltaY;
    }
}

TEST(ScrollGestureView, AbsentClosuresAreSkippedAndBackRunsWithoutLeft)
{
    int back = 0;
    ScrollGestureView onlyScroll([](const platform::ScrollEvent&) {});
    // With no swipe closures, a qualifying swipe does nothing beyond scrolling.
    onlyScroll.scrollWheel(scroll(-20, 0, Phase::began));
    ScrollGestureView backOnly([](const platform::ScrollEvent&) {}, [&] { ++back; });
    // back runs on a leftward swipe even though no left closure was given.
    backOnly.scrollWheel(scroll(-20, 0, Phase::began));
    EXPECT_EQ(back, 1);
}

TEST(SwipeGestureModifier, PositiveIsBackAndEveryDetectionIsLoggedEvenWithoutAClosure)
{
    struct Case {
        platform::ScrollEvent event;
        const char* line;
        const char* call;
    };
    // Here a positive dx is back and a negative one is forward. A dx of 8 is too small while 9 is
    // enough, and 12 across with 12 down fires nothing.
    const Case cases[] = {
        {scroll(9, 2, Phase::began), "Swipe Back Detected", "back"},
        {scroll(-9, 2, Phase::none, Phase::began), "Swipe Forward Detected", "forward"},
        {scroll(8, 0, Phase::began), nullptr, ""},
        {scroll(12, 12, Phase::began), nullptr, ""},
        {scroll(30, 0, Phase::changed), nullptr, ""},
    };
    for (const Case& c : cases) {
        // The log is cleared for each case so that the expected lines are exactly what that case's
        // one event wrote.
        testenv::clearLog();
        QString call;
        SwipeGestureModifier modifier([&] { call = "back"; }, [&] { call = "forward"; });
        modifier.scrollWheel(c.event);
        EXPECT_EQ(call, QString::fromLatin1(c.call));
        EXPECT_EQ(testenv::logLines(), c.line ? QStringList{QString::fromLatin1(c.line)} : QStringList{});
    }
    testenv::clearLog();
    // A modifier with no closures still writes the detection line.
    SwipeGestureModifier bare;
    bare.scrollWheel(scroll(9, 0, Phase::began));
    EXPECT_EQ(testenv::logLines(), QStringList{"Swipe Back Detected"});
}

TEST(Gestures, WheelEventsReachTheCatcherThroughContentLaidOverItAndGoOn)
{
    QGraphicsScene scene(0, 0, 300, 200);
    QGraphicsView view(&scene);
    view.resize(300, 200);
    view.show();
    // The catcher is added first and the content second, so the content lies over it in the
    // ZStack.
    auto* root = new ui::ZStack;
    root->setFrame(300, 200);
    QStringList seen;
    auto* catcher = new ScrollGestureView([&](const platform::ScrollEvent& e) { seen << QString::number(e.deltaY); }, {}, {},
        [&] { seen << "right"; });
    root->addSubview(catcher);
    auto* content = new ui::VStack;
    content->setFrame(100, 50);
    root->addSubview(content);
    // onSwipe listens on the content, and the catcher beneath still gets the same events.
    onSwipe(content, [&] { seen << "back"; }, {});
    scene.addItem(root);
    root->sizeToFit();

    const QPoint at = view.mapFromScene(QPointF(150, 100));
    const auto send = [&](QPoint pixels, QPoint angle, quint64 timestamp) {
        // Pixel deltas stand for a touchpad event and carry ScrollBegin. Angle-only events carry
        // no phase, as a plain wheel's do.
        QWheelEvent wheel(at, view.viewport()->mapToGlobal(at), pixels, angle, Qt::NoButton, Qt::NoModifier,
            pixels.isNull() ? Qt::NoScrollPhase : Qt::ScrollBegin, false);
        wheel.setTimestamp(timestamp);
        QApplication::sendEvent(view.viewport(), &wheel);
    };
    // 120 eighths of a degree is one notch, reported as a deltaY of 1.
    send(QPoint(), QPoint(0, 120), 1000);
    EXPECT_EQ(seen, QStringList{"1"}) << "one notch is one line";

    seen.clear();
    send(QPoint(), QPoint(120, 0), 2000);
    // The catcher logs deltaY, so a sideways notch shows 0. Its deltaX of 1 is under both swipe
    // thresholds.
    EXPECT_EQ(seen, QStringList({"0"})) << "a sideways notch is no swipe";

    seen.clear();
    send(QPoint(20, 0), QPoint(120, 0), 3000);
    // Pixels win over angles, so deltaX is 20 with a began phase. The content's onSwipe fires back
    // for the positive dx, then the catcher scrolls and fires right.
    EXPECT_EQ(seen, QStringList({"back", "0", "right"})) << "the listener behind the content, then the catcher beneath";
}

TEST(ScrollEvent, WheelsWithoutPhasesBeginAfterAQuietGapAndKeepTheirPhaseAcrossReaders)
{
    // Without a Qt phase, began or changed depends on the time since the previous event. Reading
    // the same timestamp again keeps began.
    const auto first = platform::ScrollEvent::fromWheel(10000, QPoint(0, 120), QPoint(), Qt::NoScrollPhase);
    const auto again = platform::ScrollEvent::fromWheel(10000, QPoint(0, 120), QPoint(), Qt::NoScrollPhase);
    // 100 ms after the last event continues the gesture.
    const auto soon = platform::ScrollEvent::fromWheel(10100, QPoint(0, 120), QPoint(), Qt::NoScrollPhase);
    // 151 ms after the 10100 event is a gap long enough for a new beginning.
    const auto later = platform::ScrollEvent::fromWheel(10251, QPoint(0, -240), QPoint(), Qt::NoScrollPhase);
    EXPECT_EQ(first.phase, Phase::began);
    EXPECT_EQ(again.phase, Phase::began) << "the same event read twice";
    EXPECT_EQ(soon.phase, Phase::changed);
    EXPECT_EQ(later.phase, Phase::began);
    EXPECT_EQ(later.deltaY, -2) << "two notches down are two lines";
    EXPECT_FALSE(later.precise);
    // Angle-only events are counted in lines, so their point deltas are the lines times
    // pointsPerLine.
    EXPECT_EQ(later.pointDeltas(), QPointF(0, -2 * platform::ScrollEvent::pointsPerLine)) << "content moves by lines";
    const auto pixels = platform::ScrollEvent::fromWheel(20000, QPoint(0, 120), QPoint(3, -7), Qt::ScrollUpdate);
    EXPECT_EQ(pixels.deltaX, 3);
    EXPECT_EQ(pixels.deltaY, -7) << "trackpad pixels win over angles";
    EXPECT_TRUE(pixels.precise);
    EXPECT_EQ(pixels.pointDeltas(), QPointF(3, -7));
    EXPECT_EQ(pixels.phase, Phase::changed);
    // Momentum events carry their phase in momentumPhase: the first of a run begins, and the next,
    // 10 ms later, changes.
    const auto momentum = platform::ScrollEvent::fromWheel(20010, QPoint(), QPoint(20, 0), Qt::ScrollMomentum);
    const auto momentum2 = platform::ScrollEvent::fromWheel(20020, QPoint(), QPoint(20, 0), Qt::ScrollMomentum);
    EXPECT_EQ(momentum.momentumPhase, Phase::began);
    EXPECT_EQ(momentum2.momentumPhase, Phase::changed);
}

namespace {

using testenv::Report;
using testenv::touchpadSwipe;
using testenv::wheel;

// A window's view with the platform's reading of its events, as the panel window has.
struct WheelStage {
    QGraphicsScene scene{0, 0, 300, 200};
    QGraphicsView view{&scene};
    // Members initialise in declaration order, so the view and its viewport exist before
    // QtInputEvents is built on them.
    platform::QtInputEvents input{&view, view.viewport()};

    WheelStage()
    {
        // Without a frame, the 300 x 200 view shows exactly the 300 x 200 scene.
        view.setFrameStyle(0);
        view.resize(300, 200);
        view.show();
    }
    // Every report is played at the scene's centre, (150, 100).
    void play(const std::vector<Report>& reports) { testenv::play(view.viewport(), view.mapFromScene(QPointF(150, 100)), reports); }
};

} // namespace

TEST(WheelGestures, ATouchpadSwipeFiresOnceAndWheelsNever)
{
    // Sideways, drifting a little downwards.
    const auto swipe = touchpadSwipe(30, 250, {1, -0.05});
    // The stream must be many fine reports, not whole notches, or the case would test a wheel
    // instead.
    ASSERT_GT(swipe.size(), 10u);
    for (const Report& r : swipe)
        ASSERT_FALSE(std::abs(r.angle.x()) % 120 == 0 && r.angle.y() % 120 == 0) << "the stream is finer than notches";
    int total = 0;
    for (const Report& r : swipe)
        total += r.angle.x();
    EXPECT_NEAR(total, 2800, 150) << "3 cm are about 23 notches' worth";

    struct Case {
        const char* what;
        std::vector<Report> reports;
        const char* fired;
    };
    // Wherever something fires, the content's onSwipe fires before the catcher beneath it.
    // Rightward gives back-line then right; leftward gives forward-line then left and back. Each
    // swipe fires once however fast it is, and the vertical, diagonal and every wheel case fire
    // nothing.
    const Case cases[] = {
        {"a 3 cm swipe", swipe, "back-line right"},
        {"the same, leftwards", touchpadSwipe(30, 250, {-1, 0.05}), "forward-line left back"},
        {"a quick 3 cm flick", touchpadSwipe(30, 100, {1, 0}), "back-line right"},
        {"a slow 3 cm swipe", touchpadSwipe(30, 600, {1, 0}), "back-line right"},
        {"two swipes a second apart", [] {
             auto two = touchpadSwipe(30, 250, {1, 0});
             for (Report r : touchpadSwipe(30, 250, {-1, 0}))
                 two.push_back({r.atMs + 1000, r.angle});
             return two;
         }(), "back-line right forward-line left back"},
        {"a vertical swipe", touchpadSwipe(30, 250, {0.05, -1}), ""},
        {"a diagonal swipe", touchpadSwipe(30, 250, {1, -1}), ""},
        {"one sideways notch", wheel(1, {120, 0}, 0), ""},
        {"one notch", wheel(1, {0, -120}, 0), ""},
        {"slow sideways notches", wheel(6, {-120, 0}, 300), ""},
        {"quick sideways notches", wheel(8, {120, 0}, 15), ""},
        {"a fine wheel turned slowly sideways", wheel(12, {15, 0}, 60), ""},
    };
    for (const Case& c : cases) {
        WheelStage stage;
        auto* root = new ui::ZStack;
        root->setFrame(300, 200);
        QStringList fired;
        // The catcher is added first, so it lies under the content.
        root->addSubview(new ScrollGestureView([](const platform::ScrollEvent&) {}, [&] { fired << "back"; },
            [&] { fired << "left"; }, [&] { fired << "right"; }));
        auto* content = new ui::VStack;
        content->setFrame(300, 200);
        root->addSubview(content);
        onSwipe(content, [&] { fired << "back-line"; }, [&] { fired << "forward-line"; });
        stage.scene.addItem(root);
        root->sizeToFit();
        stage.play(c.reports);
        EXPECT_EQ(fired.join(' '), QString::fromLatin1(c.fired)) << c.what;
    }
}

TEST(WheelGestures, AFineWheelScrollsAListAsFarAsNotchesDoAndEveryStepMoves)
{
    const auto listAfter = [](const std::vector<Report>& reports) {
        WheelStage stage;
        auto* scroll = new ui::ScrollView;
        scroll->setFrame(300, 200);
        auto* content = new ui::View;
        content->setFrame(300, 5000);
        scroll->setContent(content);
        stage.scene.addItem(scroll);
        scroll->sizeToFit();
        stage.play(reports);
        return scroll->contentOffset().y();
    };
    // Two full notches move exactly two lines.
    const double twoNotches = listAfter(wheel(2, {0, -120}, 40));
    EXPECT_EQ(twoNotches, 2 * platform::ScrollEvent::pointsPerLine);
    // 16 eighth-notch steps are two notches' worth. They must land on the same offset whether sent
    // 20 ms or 400 ms apart.
    EXPECT_EQ(listAfter(wheel(16, {0, -15}, 20)), twoNotches) << "eight steps a notch, turned steadily";
    EXPECT_EQ(listAfter(wheel(16, {0, -15}, 400)), twoNotches) << "the same, a step at a time";
    EXPECT_NEAR(listAfter(wheel(1, {0, -15}, 0)), 3.75, 0.5) << "one step alone moves the list";
    EXPECT_NEAR(listAfter(touchpadSwipe(30, 250, {0, -1})), 700, 40) << "a 3 cm touchpad scroll, 23 notches' worth";
    EXPECT_EQ(listAfter(wheel(16, {-15, 0}, 20)), 0) << "a sideways fine wheel does not move a vertical list";
}

TEST(WheelGestures, AGestureBeginsAfterAQuietGapWithWhatWasHeldAndNothingStillIsSent)
{
    WheelStage stage;
    auto* root = new ui::ZStack;
    root->setFrame(300, 200);
    QStringList seen;
    root->addSubview(new ScrollGestureView([&](const platform::ScrollEvent& e) {
        // Names are indexed by the integer value of e.phase.
        static const char* names[] = {"none", "began", "changed", "stationary", "ended", "cancelled", "mayBegin"};
        seen << QStringLiteral("%1 %2").arg(QString::fromLatin1(names[static_cast<int>(e.phase)])).arg(e.deltaX);
    }));
    stage.scene.addItem(root);
    root->sizeToFit();

    // A short sideways stroke: held for the start window, then begun as one event.
    stage.play(wheel(3, {20, 0}, 10));
    // The three reports of 20 are 60 units, all held and then sent as one began event of 15
    // points.
    EXPECT_EQ(seen, QStringList({"began 15"})) << "60 eighths of a degree, half a notch";

    // Past the start distance, the held part begins at once and the rest follows.
    seen.clear();
    stage.play(wheel(6, {24, 0}, 20));
    // Each 24-unit report is 6 points. began 18 is the first three reports sent together, and the
    // other three follow as changes.
    EXPECT_EQ(seen, QStringList({"began 18", "changed 6", "changed 6", "changed 6"}));

    // Touches too small for a whole point wait for more; the first that moves
    // anything begins the gesture, and nothing that moves nothing is sent.
    seen.clear();
    stage.play(wheel(4, {0, -1}, 20));
    // Four reports of −1 add up to one point. The motion is vertical, so deltaX is 0 and only the
    // phase shows.
    EXPECT_EQ(seen, QStringList({"began 0"})) << "four quarter points, one point";
    stage.play(wheel(3, {0, -24}, 20));
    // seen was not cleared, so its first entry comes from the play above. The new play starts
    // again with began and follows with two changes.
    EXPECT_EQ(seen, QStringList({"began 0", "began 0", "changed 0", "changed 0"})) << "after a pause, a new beginning";
}
