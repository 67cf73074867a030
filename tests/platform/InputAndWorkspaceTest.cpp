/*
 * Tests three input and desktop helpers. EventMonitorHub runs local key monitors in the order they
 * were added and stops at the first one that returns false, which also makes the delivery return
 * false. Evdev key codes and Qt modifiers are turned into the platform's own codes, with Ctrl
 * reported as command. DesktopWorkspace::execArguments splits a desktop entry's Exec value into
 * arguments itself, keeping quoted spaces and escapes, dropping field codes, turning %% into %,
 * and returning an empty list when a quote is left open.
 */
#include "platform/DesktopWorkspace.h"
#include "platform/InputMonitors.h"

#include <gtest/gtest.h>

TEST(EventMonitorHub, LocalMonitorsRunInOrderUntilOneSwallows)
{
    platform::EventMonitorHub hub;
    QStringList calls;
    hub.addLocalKeyDownMonitor([&](const platform::KeyEvent& e) {
        calls << QStringLiteral("first");
        return e.keyCode != platform::keycode::escape;
    });
    hub.addLocalKeyDownMonitor([&](const platform::KeyEvent&) {
        calls << QStringLiteral("second");
        return true;
    });
    // Escape makes the first monitor return false, so the second monitor is skipped and the
    // recorded calls end with a lone first.
    EXPECT_TRUE(hub.deliverKeyDown({platform::keycode::a, QStringLiteral("a"), {}}));
    EXPECT_FALSE(hub.deliverKeyDown({platform::keycode::escape, {}, {}}));
    EXPECT_EQ(calls, QStringList({"first", "second", "first"}));
    EXPECT_TRUE(hub.deliverScrollWheel({})) << "no scroll monitor passes everything";
}

TEST(EventMonitorHub, LinuxKeysAndModifiersInTheSystemsTerms)
{
    const std::pair<int, int> keys[] = {{30, platform::keycode::a}, {45, platform::keycode::x}, {46, platform::keycode::c},
        {47, platform::keycode::v}, {1, platform::keycode::escape}, {105, platform::keycode::leftArrow},
        {44, platform::keycode::unknown}};
    for (const auto& [evdev, code] : keys)
        EXPECT_EQ(platform::keyCodeFromEvdev(evdev), code) << evdev;
    const auto flags = platform::modifierFlags(Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(flags.command);
    EXPECT_FALSE(flags.control);
    EXPECT_TRUE(flags.shift);
}

TEST(DesktopWorkspace, ExecValuesSplitWithoutAShellAndLoseTheirFieldCodes)
{
    const std::pair<const char*, QStringList> cases[] = {
        {"gnome-control-center --overview", {"gnome-control-center", "--overview"}},
        {"systemsettings %U", {"systemsettings"}},
        {"\"/opt/My Settings/run\" --x %f", {"/opt/My Settings/run", "--x"}},
        {"tool 100%% \"a \\\"b\\\"\"", {"tool", "100%", "a \"b\""}},
        {"broken \"quote", {}},
        {"", {}},
    };
    for (const auto& [exec, args] : cases)
        EXPECT_EQ(platform::DesktopWorkspace::execArguments(QString::fromUtf8(exec)), args) << exec;
}
