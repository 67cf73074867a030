#include "TestPlatform.h"

#include "platform/EvdevFnKey.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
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
    // The kernel's note that the reader fell behind and events were lost.
    void dropped()
    {
        input_event e{};
        e.type = EV_SYN;
        e.code = SYN_DROPPED;
        ASSERT_EQ(write(fds[1], &e, sizeof e), static_cast<ssize_t>(sizeof e));
    }
    void unplug()
    {
        if (fds[1] >= 0)
            close(fds[1]);
        fds[1] = -1;
    }
};

// Devices as files: the content says what the device reports ("keyboard",
// "keyboard fn", "mouse"); a dangling link is a device this user may not open.
struct InputFolder {
    QString path = testenv::makeTempDir(QStringLiteral("input"));
    void add(const QString& name, const QByteArray& reports) const
    {
        QFile file(path + QLatin1Char('/') + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(reports);
    }
    void addUnreadable(const QString& name) const
    {
        ASSERT_TRUE(QFile::link(path + QStringLiteral("/gone"), path + QLatin1Char('/') + name));
    }
};

// What the kernel answers about a device, read from the file's content.
platform::EvdevFnKey::Capabilities reported(int fd)
{
    char text[64] = {};
    const ssize_t n = pread(fd, text, sizeof(text) - 1, 0);
    const QByteArray reports(text, n > 0 ? int(n) : 0);
    platform::EvdevFnKey::Capabilities capabilities;
    capabilities.keyboard = reports.startsWith("keyboard");
    capabilities.fnKey = reports.contains(" fn");
    capabilities.name = capabilities.keyboard ? QStringLiteral("Test Keyboard") : QStringLiteral("Test Mouse");
    return capabilities;
}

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

// A reader that falls behind loses events, the Fn release among them; the
// kernel says so and the key state is read again. A pipe has no key state to
// read, so the stand-in holds no key after a loss.
TEST(EvdevFnKey, AnFnReleaseLostToAFullBufferDoesNotLeaveFnHeld)
{
    platform::EventMonitorHub hub;
    std::vector<bool> seen;
    hub.addGlobalFlagsChangedMonitor([&](const platform::ModifierFlags& f) { seen.push_back(f.function); });
    platform::EvdevFnKey fn(hub, testenv::makeTempDir(QStringLiteral("input")));
    FakeKeyboard keyboard;
    fn.addDevice(keyboard.fds[0], QStringLiteral("keyboard"));
    keyboard.key(KEY_FN, 1);
    settle();
    ASSERT_TRUE(fn.isPressed());
    // The release went with the lost events; what comes up to the next report is partial.
    keyboard.dropped();
    keyboard.key(KEY_FN, 1);
    settle();
    EXPECT_FALSE(fn.isPressed()) << "the state after a loss is the device's, not the stream's";
    EXPECT_EQ(seen, std::vector<bool>({true, false}));
    keyboard.key(KEY_FN, 1);
    settle();
    EXPECT_TRUE(fn.isPressed()) << "events after the resync are read again";
}

// The line at start says what push-to-talk reads, or what it is missing.
TEST(EvdevFnKey, TheLineAtStartNamesWhatIsMissing)
{
    const QString tail = QStringLiteral("holding Fn cannot start a dictation; the search field's microphone still can");
    struct Case {
        QList<QPair<QString, QByteArray>> devices; // an empty report: a device that cannot be read
        QString line;                               // %1: the folder
        bool available;
    };
    const Case cases[] = {
        {{}, QStringLiteral("No input devices in %1: ") + tail, false},
        {{{"event0", {}}, {"event1", {}}},
            QStringLiteral("No input device in %1 can be read by this user (2 devices): ") + tail
                + QStringLiteral(". Reading the keyboard needs read access to its device, on most systems membership in "
                                 "the \"input\" group"),
            false},
        {{{"event0", "mouse"}, {"event1", {}}},
            QStringLiteral("No keyboard among the input devices this user can read in %1 (1 device read, 1 device unreadable): ") + tail,
            false},
        {{{"event0", "keyboard"}, {"event1", "keyboard"}, {"event2", "mouse"}},
            QStringLiteral("No readable keyboard in %1 reports an Fn key (2 keyboards read; many keyboards handle Fn in "
                           "their firmware): ")
                + tail,
            false},
        {{{"event0", "keyboard"}, {"event3", "keyboard fn"}, {"mouse0", "mouse"}},
            QStringLiteral("Holding Fn dictates; reading Fn from %1/event3 (Test Keyboard)"), true},
    };
    for (const Case& c : cases) {
        InputFolder folder;
        for (const auto& [name, reports] : c.devices) {
            if (reports.isEmpty())
                folder.addUnreadable(name);
            else
                folder.add(name, reports);
        }
        platform::EventMonitorHub hub;
        testenv::clearLog();
        platform::EvdevFnKey fn(hub, folder.path, reported);
        EXPECT_EQ(testenv::logLines(), QStringList{QStringLiteral("EvdevFnKey: ") + c.line.arg(folder.path)});
        EXPECT_EQ(fn.isAvailable(), c.available) << c.line.toStdString();
    }
}

// A keyboard with Fn plugged in later is read from then on, and says so.
TEST(EvdevFnKey, AKeyboardPluggedInLaterIsPickedUp)
{
    InputFolder folder;
    folder.add(QStringLiteral("event0"), "keyboard");
    platform::EventMonitorHub hub;
    platform::EvdevFnKey fn(hub, folder.path, reported);
    QSignalSpy availability(&fn, &platform::EvdevFnKey::availabilityChanged);
    EXPECT_FALSE(fn.isAvailable());
    testenv::clearLog();
    folder.add(QStringLiteral("event5"), "keyboard fn");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !availability.isEmpty(); }, 5000));
    EXPECT_EQ(availability.first().value(0).toBool(), true);
    EXPECT_TRUE(testenv::logged(QStringLiteral("EvdevFnKey: Reading Fn from %1/event5 (Test Keyboard)").arg(folder.path)));
}
