#include "TestPlatform.h"

#include "platform/EvdevFnKey.h"

#include <QCoreApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <linux/input.h>
#include <unistd.h>

namespace {

// A keyboard stand-in: the test writes key events into a pipe the reader reads.
struct FakeKeyboard {
    int fds[2] = {-1, -1};
    FakeKeyboard() { EXPECT_EQ(pipe(fds), 0); }
    ~FakeKeyboard() { unplug(); }
    void key(int code, int value)
    {
        input_event e{};
        e.type = EV_KEY;
        e.code = static_cast<__u16>(code);
        e.value = value;
        input_event sync{};
        sync.type = EV_SYN;
        ASSERT_EQ(write(fds[1], &e, sizeof e), static_cast<ssize_t>(sizeof e));
        ASSERT_EQ(write(fds[1], &sync, sizeof sync), static_cast<ssize_t>(sizeof sync));
    }
    void unplug()
    {
        if (fds[1] >= 0)
            close(fds[1]);
        fds[1] = -1;
    }
};

void settle()
{
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
        QTest::qWait(5);
    }
}

} // namespace

TEST(EvdevFnKey, FnPressAndReleaseReachTheGlobalMonitorOnceEach)
{
    platform::EventMonitorHub hub;
    std::vector<bool> seen;
    hub.addGlobalFlagsChangedMonitor([&](const platform::ModifierFlags& f) { seen.push_back(f.function); });
    platform::EvdevFnKey fn(hub, testenv::makeTempDir(QStringLiteral("input")));
    EXPECT_FALSE(fn.isAvailable()) << "no keyboard that can be read";

    FakeKeyboard keyboard;
    fn.addDevice(keyboard.fds[0], QStringLiteral("keyboard"));
    EXPECT_TRUE(fn.isAvailable());
    keyboard.key(KEY_A, 1);
    keyboard.key(KEY_FN, 1);
    keyboard.key(KEY_FN, 2);
    settle();
    keyboard.key(KEY_FN, 1);
    settle();
    keyboard.key(KEY_FN, 0);
    settle();
    EXPECT_EQ(seen, std::vector<bool>({true, false})) << "repeats and other keys change nothing";
}

TEST(EvdevFnKey, AKeyboardUnpluggedWhileFnIsHeldLetsGo)
{
    platform::EventMonitorHub hub;
    std::vector<bool> seen;
    hub.addGlobalFlagsChangedMonitor([&](const platform::ModifierFlags& f) { seen.push_back(f.function); });
    platform::EvdevFnKey fn(hub, testenv::makeTempDir(QStringLiteral("input")));
    FakeKeyboard first;
    FakeKeyboard second;
    fn.addDevice(first.fds[0], QStringLiteral("first"));
    fn.addDevice(second.fds[0], QStringLiteral("second"));
    first.key(KEY_FN, 1);
    settle();
    first.unplug();
    settle();
    EXPECT_EQ(seen, std::vector<bool>({true, false}));
    EXPECT_TRUE(fn.isAvailable()) << "the other keyboard is still read";
    second.unplug();
    settle();
    EXPECT_FALSE(fn.isAvailable());
    EXPECT_FALSE(fn.isPressed());
}
