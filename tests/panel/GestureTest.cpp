/*
 * Checks the scroll-gesture layer at four levels: ScrollGestureView's swipe thresholds and
 * callback order, SwipeGestureModifier's direction and logging, wheel events delivered through a
 * graphics scene where content lies over a catcher, and ScrollEvent::fromWheel's phase and unit
 * conversion. Most tests build ScrollEvents with the scroll helper and call scrollWheel directly;
 * only the scene test goes through real QWheelEvents and a viewport.
 */
#include "TestPlatform.h"

#include "panel/ScrollGestureView.h"
#include "panel/SwipeGestureModifier.h"
#include "ui/Stack.h"
#include "ui/ZStack.h"

#include <QApplication>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace {

using Phase = ui::ScrollEvent::Phase;

// Field order is deltaX, deltaY, phase, momentumPhase; momentum defaults to none so most rows are
// plain trackpad events.
ui::ScrollEvent scroll(double dx, double dy, Phase phase, Phase momentum = Phase::none)
{
    return {dx, dy, phase, momentum};
}

} // namespace

TEST(ScrollGestureView, SwipesFireOnTheFirstEventOfAPhaseAboveTheThresholds)
{
    struct Case {
        ui::ScrollEvent event;
        const char* calls;
    };
    // The rows fix the rules: |dx| must pass 15 (15 fails, 15.5 passes) and |dy| stay under 10 (10
    // fails, 9.9 passes), and only a phase or momentum phase of began counts, so changed or ended
    // rows never swipe. In every row the scroll closure runs first; a leftward swipe then calls
    // left before back, a rightward one only right.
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
        // A new view per row keeps one row's event from affecting the next.
        ScrollGestureView view([&](const ui::ScrollEvent&) { calls << "scroll"; }, [&] { calls << "back"; },
            [&] { calls << "left"; }, [&] { calls << "right"; });
        view.scrollWheel(c.event);
        EXPECT_EQ(calls.join(' '), QString::fromLatin1(c.calls)) << c.event.deltaX << " " << c.event.deltaY;
    }
}

TEST(ScrollGestureView, AbsentClosuresAreSkippedAndBackRunsWithoutLeft)
{
    int back = 0;
    // Only the scroll closure is given, so a leftward swipe must skip the absent back and left
    // closures.
    ScrollGestureView onlyScroll([](const ui::ScrollEvent&) {});
    onlyScroll.scrollWheel(scroll(-20, 0, Phase::began));
    // With back given but no left, back still fires once for the leftward swipe.
    ScrollGestureView backOnly([](const ui::ScrollEvent&) {}, [&] { ++back; });
    backOnly.scrollWheel(scroll(-20, 0, Phase::began));
    EXPECT_EQ(back, 1);
}

TEST(SwipeGestureModifier, PositiveIsBackAndEveryDetectionIsLoggedEvenWithoutAClosure)
{
    struct Case {
        ui::ScrollEvent event;
        const char* line;
        const char* call;
    };
    // Here positive dx means back and negative forward. The threshold is lower than
    // ScrollGestureView's: 9 passes and 8 fails, while 12 by 12 fails on the vertical part and a
    // changed phase is ignored.
    const Case cases[] = {
        {scroll(9, 2, Phase::began), "Swipe Back Detected", "back"},
        {scroll(-9, 2, Phase::none, Phase::began), "Swipe Forward Detected", "forward"},
        {scroll(8, 0, Phase::began), nullptr, ""},
        {scroll(12, 12, Phase::began), nullptr, ""},
        {scroll(30, 0, Phase::changed), nullptr, ""},
    };
    for (const Case& c : cases) {
        // The log is cleared per row so each row checks only its own line.
        testenv::clearLog();
        QString call;
        SwipeGestureModifier modifier([&] { call = "back"; }, [&] { call = "forward"; });
        modifier.scrollWheel(c.event);
        EXPECT_EQ(call, QString::fromLatin1(c.call));
        EXPECT_EQ(testenv::logLines(), c.line ? QStringList{QString::fromLatin1(c.line)} : QStringList{});
    }
    testenv::clearLog();
    // No closures at all: detection is still logged.
    SwipeGestureModifier bare;
    bare.scrollWheel(scroll(9, 0, Phase::began));
    EXPECT_EQ(testenv::logLines(), QStringList{"Swipe Back Detected"});
}

// A full-size catcher lies under a small VStack that has its own onSwipe, both in a ZStack filling
// the scene.
TEST(Gestures, WheelEventsReachTheCatcherThroughContentLaidOverItAndGoOn)
{
    QGraphicsScene scene(0, 0, 300, 200);
    QGraphicsView view(&scene);
    view.resize(300, 200);
    view.show();
    auto* root = new ui::ZStack;
    root->setFrame(300, 200);
    QStringList seen;
    auto* catcher = new ScrollGestureView([&](const ui::ScrollEvent& e) { seen << QString::number(e.deltaY); }, {}, {},
        [&] { seen << "right"; });
    root->addSubview(catcher);
    auto* content = new ui::VStack;
    content->setFrame(100, 50);
    root->addSubview(content);
    onSwipe(content, [&] { seen << "back"; }, {});
    scene.addItem(root);
    root->sizeToFit();

    // Every wheel event is sent at the scene centre, inside the catcher's frame.
    const QPoint at = view.mapFromScene(QPointF(150, 100));
    // No pixel delta means a mouse notch, sent without a phase; with pixels it is a trackpad
    // ScrollBegin. Timestamps 1000 ms apart keep each event from joining the previous one.
    const auto send = [&](QPoint pixels, QPoint angle, quint64 timestamp) {
        QWheelEvent wheel(at, view.viewport()->mapToGlobal(at), pixels, angle, Qt::NoButton, Qt::NoModifier,
            pixels.isNull() ? Qt::NoScrollPhase : Qt::ScrollBegin, false);
        wheel.setTimestamp(timestamp);
        QApplication::sendEvent(view.viewport(), &wheel);
    };
    send(QPoint(), QPoint(0, 120), 1000);
    EXPECT_EQ(seen, QStringList{"1"}) << "one notch is one line";

    seen.clear();
    // A 120 angle becomes one line, so deltaX is 1, far under the swipe threshold; the catcher's
    // closure reports deltaY 0.
    send(QPoint(), QPoint(120, 0), 2000);
    EXPECT_EQ(seen, QStringList({"0"})) << "a sideways notch is no swipe";

    seen.clear();
    // Pixels (20, 0) win over the angle: the content's listener sees dx 20 as back, then the same
    // event still reaches the catcher, which scrolls and swipes right.
    send(QPoint(20, 0), QPoint(120, 0), 3000);
    EXPECT_EQ(seen, QStringList({"back", "0", "right"})) << "the listener behind the content, then the catcher beneath";
}

TEST(ScrollEvent, WheelsWithoutPhasesBeginAfterAQuietGapAndKeepTheirPhaseAcrossReaders)
{
    // fromWheel must remember the previous event, so these calls' order and timestamps are part of
    // the test.
    const auto first = ui::ScrollEvent::fromWheel(10000, QPoint(0, 120), QPoint(), Qt::NoScrollPhase);
    const auto again = ui::ScrollEvent::fromWheel(10000, QPoint(0, 120), QPoint(), Qt::NoScrollPhase);
    // 100 ms after the last event is still the same gesture, so changed.
    const auto soon = ui::ScrollEvent::fromWheel(10100, QPoint(0, 120), QPoint(), Qt::NoScrollPhase);
    // 151 ms after the previous event starts a new gesture; -240 of angle is two notches, -2
    // lines.
    const auto later = ui::ScrollEvent::fromWheel(10251, QPoint(0, -240), QPoint(), Qt::NoScrollPhase);
    EXPECT_EQ(first.phase, Phase::began);
    EXPECT_EQ(again.phase, Phase::began) << "the same event read twice";
    EXPECT_EQ(soon.phase, Phase::changed);
    EXPECT_EQ(later.phase, Phase::began);
    EXPECT_EQ(later.deltaY, -2) << "two notches down are two lines";
    EXPECT_FALSE(later.precise);
    EXPECT_EQ(later.pointDeltas(), QPointF(0, -2 * ui::ScrollEvent::pointsPerLine)) << "content moves by lines";
    // With a pixel delta the event is precise and pointDeltas passes the pixels through unscaled;
    // Qt's ScrollUpdate maps to changed.
    const auto pixels = ui::ScrollEvent::fromWheel(20000, QPoint(0, 120), QPoint(3, -7), Qt::ScrollUpdate);
    EXPECT_EQ(pixels.deltaX, 3);
    EXPECT_EQ(pixels.deltaY, -7) << "trackpad pixels win over angles";
    EXPECT_TRUE(pixels.precise);
    EXPECT_EQ(pixels.pointDeltas(), QPointF(3, -7));
    EXPECT_EQ(pixels.phase, Phase::changed);
    // Momentum events set momentumPhase: the first begins, the next 10 ms later continues.
    const auto momentum = ui::ScrollEvent::fromWheel(20010, QPoint(), QPoint(20, 0), Qt::ScrollMomentum);
    const auto momentum2 = ui::ScrollEvent::fromWheel(20020, QPoint(), QPoint(20, 0), Qt::ScrollMomentum);
    EXPECT_EQ(momentum.momentumPhase, Phase::began);
    EXPECT_EQ(momentum2.momentumPhase, Phase::changed);
}
