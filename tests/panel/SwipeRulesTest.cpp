/*
 * Tests the pure swipe helpers. In every table case, handleScrollGesture first passes the event to
 * the scroll callback. A mostly sideways began or momentum-began event then also fires left plus
 * back, or right. handleSwipeModifier logs such a swipe's direction even when given null
 * callbacks.
 */
#include "TestPlatform.h"

#include "panel/SwipeRules.h"

#include <QStringList>

#include <gtest/gtest.h>

using Phase = ui::ScrollEvent::Phase;

TEST(SwipeRules, ScrollGestureBridge)
{
    const struct {
        double dx, dy;
        Phase phase, momentum;
        const char* calls;
    } cases[] = {
        {20, 3, Phase::began, Phase::none, "scroll right"},
        {-20, 3, Phase::began, Phase::none, "scroll left back"},
        {15, 0, Phase::began, Phase::none, "scroll"},
        {20, 10, Phase::began, Phase::none, "scroll"},
        {20, 0, Phase::changed, Phase::none, "scroll"},
        {-20, 0, Phase::none, Phase::began, "scroll left back"},
        {0, 0, Phase::began, Phase::none, "scroll"},
    };
    // 15 sideways is too little, and 20 with 10 vertical too steep, while 20 with 3 fires; a
    // changed phase adds nothing.
    for (const auto& c : cases) {
        QStringList calls;
        panel::ScrollGestureCallbacks callbacks{[&](const ui::ScrollEvent&) { calls << "scroll"; },
            [&] { calls << "back"; }, [&] { calls << "left"; }, [&] { calls << "right"; }};
        panel::handleScrollGesture({c.dx, c.dy, c.phase, c.momentum}, callbacks);
        EXPECT_EQ(calls.join(' '), c.calls) << c.dx << "," << c.dy;
    }
    QStringList calls;
    // Null scroll, left and right callbacks are skipped, and back still fires.
    panel::handleScrollGesture({-20, 0, Phase::began, Phase::none}, {nullptr, [&] { calls << "back"; }, nullptr, nullptr});
    EXPECT_EQ(calls, QStringList({"back"})) << "back without left still fires";
}

TEST(SwipeRules, SwipeModifierLogsEvenWithoutCallbacks)
{
    const struct {
        double dx, dy;
        Phase phase, momentum;
        const char* line;
    } cases[] = {
        {9, 2, Phase::began, Phase::none, "Swipe Back Detected"},
        {-9, 2, Phase::none, Phase::began, "Swipe Forward Detected"},
        {8, 0, Phase::began, Phase::none, nullptr},
        {12, 12, Phase::began, Phase::none, nullptr},
        {30, 0, Phase::ended, Phase::none, nullptr},
    };
    // Here 9 sideways logs and 8 does not, 12 by 12 is too diagonal, and an ended phase logs
    // nothing.
    for (const auto& c : cases) {
        testenv::clearLog();
        panel::handleSwipeModifier({c.dx, c.dy, c.phase, c.momentum}, nullptr, nullptr);
        EXPECT_EQ(testenv::logLines(), c.line ? QStringList{c.line} : QStringList()) << c.dx;
    }
}
