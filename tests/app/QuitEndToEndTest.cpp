#include "PanelProcess.h"
#include "PrivateBus.h"
#include "PrivateSoundServer.h"
#include "StalledShare.h"
#include "TestCalendarService.h"
#include "TestDisplay.h"
#include "TestMprisPlayer.h"

#include "platform/PocketsphinxRecognizer.h"

#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRect>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

namespace {

// What the panel is doing when it is told to end.
enum class Before {
    rest,
    mirror, // the mirror tab open, its microphone level running
    dictating, // listening for the search field, the speech model perhaps still loading
    dictated, // a dictation into the search field has ended
    player, // a player on the bus, which the panel polls
    calendar, // the session's calendar service, with the panel's views on it
    copying, // a dropped file half copied into the box
};

enum class WayOut { controlQ, quitApp, sigterm, sigint };

struct QuitCase {
    const char* name;
    Before before;
    WayOut way;
};

void PrintTo(const QuitCase& c, std::ostream* out)
{
    *out << c.name;
}

// However it ends, it ends in time: today's machines end it in well under
// a second; this leaves room for a loaded test machine and the sanitizers.
constexpr int kEndsWithinMs = 10000;
constexpr int kSlowStateMs = 120000;

const QString kBigFile = QStringLiteral("big.iso");

// The server's test extension as a hand on the mouse and keyboard.
class Hand {
public:
    explicit Hand(const QByteArray& display)
        : x_(XOpenDisplay(display.constData())), xcb_(xcb_connect(display.constData(), nullptr))
    {
        // The extension answers only a client that asked for its version.
        std::free(xcb_xfixes_query_version_reply(xcb_, xcb_xfixes_query_version(xcb_, 4, 0), nullptr));
    }
    ~Hand()
    {
        if (x_)
            XCloseDisplay(x_);
        xcb_disconnect(xcb_);
    }
    Hand(const Hand&) = delete;
    Hand& operator=(const Hand&) = delete;

    Display* display() const { return x_; }

    void moveTo(int px, int py)
    {
        XTestFakeMotionEvent(x_, -1, px, py, 0);
        XFlush(x_);
    }
    void click(int px, int py)
    {
        moveTo(px, py);
        XTestFakeButtonEvent(x_, 1, True, 0);
        XTestFakeButtonEvent(x_, 1, False, 50);
        XFlush(x_);
    }
    // Clicks the panel there, which takes the keyboard, and waits until it
    // holds it (the display tells the window under the pointer when its grab
    // begins): keys sent from then on reach it however late it follows.
    bool clickForKeyboard(int px, int py, int ms = 30000)
    {
        moveTo(px, py);
        Window root = 0;
        Window panel = 0;
        int at = 0;
        unsigned buttons = 0;
        if (!XQueryPointer(x_, DefaultRootWindow(x_), &root, &panel, &at, &at, &at, &at, &buttons) || !panel)
            return false;
        XSelectInput(x_, panel, FocusChangeMask);
        click(px, py);
        const bool held = QTest::qWaitFor([&] {
            while (XPending(x_)) {
                XEvent event;
                XNextEvent(x_, &event);
                if (event.type == FocusIn && event.xfocus.window == panel && event.xfocus.mode == NotifyGrab)
                    return true;
            }
            return false;
        }, ms);
        XSelectInput(x_, panel, NoEventMask);
        return held;
    }
    void wheelDown(int notches)
    {
        for (int i = 0; i < notches; ++i) {
            XTestFakeButtonEvent(x_, 5, True, 0);
            XTestFakeButtonEvent(x_, 5, False, 0);
        }
        XFlush(x_);
    }
    // Control with the key.
    void control(KeySym key)
    {
        const KeyCode ctrl = XKeysymToKeycode(x_, XK_Control_L);
        const KeyCode code = XKeysymToKeycode(x_, key);
        XTestFakeKeyEvent(x_, ctrl, True, 0);
        XTestFakeKeyEvent(x_, code, True, 30);
        XTestFakeKeyEvent(x_, code, False, 30);
        XTestFakeKeyEvent(x_, ctrl, False, 30);
        XFlush(x_);
    }

    // The name of the cursor the pointer shows: "pointer" (a hand) over a
    // link, once the panel has taken in the move there and all before it.
    QByteArray cursorName()
    {
        auto* reply = xcb_xfixes_get_cursor_image_and_name_reply(xcb_, xcb_xfixes_get_cursor_image_and_name(xcb_), nullptr);
        if (!reply)
            return {};
        const QByteArray name(xcb_xfixes_get_cursor_image_and_name_name(reply), xcb_xfixes_get_cursor_image_and_name_name_length(reply));
        std::free(reply);
        return name;
    }

private:
    Display* x_;
    xcb_connection_t* xcb_;
};

bool holdsOpen(qint64 pid, const QString& path)
{
    const QString folder = QStringLiteral("/proc/%1/fd").arg(pid);
    const QStringList fds = QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& fd : fds) {
        if (QFileInfo(folder + QLatin1Char('/') + fd).symLinkTarget() == path)
            return true;
    }
    return false;
}

// The middle row of what the screen shows of the kind in the rectangle:
// where a control is drawn, read off the screen. -1 where nothing of it is.
int middleRowOf(Display* x, const QRect& area, bool (*kind)(int red, int green, int blue))
{
    XImage* image = XGetImage(x, DefaultRootWindow(x), area.x(), area.y(), unsigned(area.width()), unsigned(area.height()),
        AllPlanes, ZPixmap);
    if (!image)
        return -1;
    int first = -1;
    int last = -1;
    for (int py = 0; py < area.height(); ++py) {
        for (int px = 0; px < area.width(); ++px) {
            const unsigned long pixel = XGetPixel(image, px, py);
            if (kind(int(pixel >> 16) & 0xff, int(pixel >> 8) & 0xff, int(pixel) & 0xff)) {
                first = first < 0 ? py : first;
                last = py;
            }
        }
    }
    XDestroyImage(image);
    return first < 0 ? -1 : area.y() + (first + last) / 2;
}

// Light text on the dark panel: grey, neither the panel's near black nor
// the desktop's white.
bool lightText(int red, int green, int blue)
{
    return std::min({red, green, blue}) > 0x70 && std::max({red, green, blue}) < 0xf0;
}

bool textShowsIn(Display* x, const QRect& area)
{
    return middleRowOf(x, area, lightText) >= 0;
}

// What the screen shows in the rectangle, to tell whether it changed.
QByteArray screenBytes(Display* x, const QRect& area)
{
    XImage* image = XGetImage(x, DefaultRootWindow(x), area.x(), area.y(), unsigned(area.width()), unsigned(area.height()),
        AllPlanes, ZPixmap);
    if (!image)
        return {};
    const QByteArray bytes(image->data, image->bytes_per_line * image->height);
    XDestroyImage(image);
    return bytes;
}

QJsonValue preference(const QByteArray& document, const QString& key, const QString& kind)
{
    return QJsonDocument::fromJson(document).object().value(key).toObject().value(kind);
}

class QuitEndToEnd : public testing::TestWithParam<QuitCase> {};

// The built application in its own process, on a virtual display with a
// session bus of its own, busy as the case has it, then told to end: the
// process is gone in time with status 0; a preference changed just before
// the end is in the preferences file, and a copy cut short leaves nothing in
// the box.
TEST_P(QuitEndToEnd, TheProcessEndsWithStatusZeroAndKeepsWhatItWrote)
{
    const QuitCase& c = GetParam();
    const bool listens = c.before == Before::mirror || c.before == Before::dictating || c.before == Before::dictated;
    const bool dictates = c.before == Before::dictating || c.before == Before::dictated;
    if (dictates && !QFile::exists(platform::PocketsphinxRecognizer::defaultModelFolder() + QStringLiteral("/en-us.lm.bin")))
        GTEST_SKIP() << "the en-US model is not installed (Debian package pocketsphinx-en-us)";
    TestDisplay display;
    if (!display.isRunning())
        GTEST_SKIP() << "no X server could be started (Xvfb is missing)";

    // The calendar service comes with a bus of its own.
    std::optional<TestCalendarService> calendarService;
    std::optional<PrivateBus> bus;
    QString busAddress;
    if (c.before == Before::calendar) {
        calendarService.emplace();
        ASSERT_TRUE(calendarService->isRunning()) << calendarService->error().toStdString();
        const QString work = calendarService->addCalendar(QStringLiteral("Work"), QStringLiteral("#3366cc"));
        ASSERT_FALSE(work.isEmpty());
        const QByteArray today = QDate::currentDate().toString(QStringLiteral("yyyyMMdd")).toLatin1();
        ASSERT_EQ(calendarService->add(work,
                      "BEGIN:VEVENT\r\nUID:standup\r\nDTSTAMP:20240101T000000Z\r\nSUMMARY:Standup\r\nDTSTART:" + today
                          + "T090000Z\r\nDTEND:" + today + "T091500Z\r\nEND:VEVENT\r\n"),
            QString());
        busAddress = calendarService->address();
    } else {
        bus.emplace();
        ASSERT_TRUE(bus->isRunning());
        busAddress = bus->address();
    }
    std::optional<PrivateSoundServer> sound;
    if (listens) {
        sound.emplace();
        if (!sound->isRunning())
            GTEST_SKIP() << "pulseaudio is not installed";
    }
    std::unique_ptr<TestMprisPlayer> player;
    if (c.before == Before::player) {
        player = std::make_unique<TestMprisPlayer>(*bus, QStringLiteral("quitplayer"));
        player->setTrack(QStringLiteral("/track/1"), QStringLiteral("Song"), {QStringLiteral("Band")}, 200);
        player->setStatus(QStringLiteral("Playing"));
    }
    // What the panel asks of the calendar service, as the bus sees it.
    std::optional<Program> busWatch;
    if (c.before == Before::calendar) {
        busWatch.emplace(QStringLiteral("/usr/bin/dbus-monitor"),
            QStringList{QStringLiteral("--address"), busAddress,
                QStringLiteral("type='method_call',interface='org.gnome.evolution.dataserver.CalendarView'")},
            QProcessEnvironment::systemEnvironment());
        ASSERT_TRUE(busWatch->process.waitForStarted(10000));
    }

    PrivateHome session(display.environment());
    QProcessEnvironment environment = session.environment;
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress);
    if (sound)
        environment.insert(QStringLiteral("PULSE_SERVER"), QString::fromUtf8(sound->address()));
    // The test build checks no leaks; at a regular end the sanitizer would
    // otherwise report the toolkit's own and change the status.
    environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    if (c.before == Before::mirror)
        session.setPreferences(R"({"kRightNotchAction": {"text": "Mirror"}, "enableHotZones": {"bool": true}})");
    if (c.way == WayOut::quitApp)
        session.setPreferences(R"({"kLeftNotchAction": {"text": "Settings"}, "enableHotZones": {"bool": true}})");
    QString bigFile;
    if (c.before == Before::copying) {
        // Sparse: nothing on the disk, and seconds of copying.
        bigFile = session.document(kBigFile, {});
        ASSERT_TRUE(QFile::resize(bigFile, qint64(4) << 30));
    }

    Program panel(QStringLiteral("zorim"), {}, environment);
    ASSERT_TRUE(panel.says("Updated Notch Frame")) << panel.output.toStdString();
    Hand hand(display.name());
    ASSERT_TRUE(hand.display());
    whiteDesktop(hand.display());
    ASSERT_TRUE(QTest::qWaitFor([&] { return panelShowsAt(hand.display(), 320, 4); }, 30000)) << "the notch is drawn";
    switch (c.before) {
    case Before::rest:
        break;
    case Before::mirror:
        hand.moveTo(444, 15);
        ASSERT_TRUE(panel.says("SpeechManager: Monitoring Started", kSlowStateMs)) << panel.output.toStdString();
        break;
    case Before::dictating:
    case Before::dictated:
        // The search field under the pointer at the top, then its microphone.
        hand.moveTo(320, 120);
        hand.moveTo(320, 3);
        ASSERT_TRUE(QTest::qWaitFor([&] {
            return panelShowsAt(hand.display(), 135, 120) && panelShowsAt(hand.display(), 505, 120)
                && textShowsIn(hand.display(), QRect(192, 88, 60, 14));
        }, 30000)) << "the search field shows, the panel grown to its full size";
        hand.click(441, 95);
        ASSERT_TRUE(panel.says("SpeechManager: Dictating into the search field", kSlowStateMs)) << panel.output.toStdString();
        if (c.before == Before::dictated) {
            ASSERT_TRUE(panel.says("SpeechManager: Dictated into the search field", kSlowStateMs)) << panel.output.toStdString();
        }
        break;
    case Before::player:
        ASSERT_TRUE(QTest::qWaitFor([&] { return player->propertyReads() > 0; }, kSlowStateMs)) << "the panel asks the player";
        break;
    case Before::calendar:
        ASSERT_TRUE(busWatch->says("member=Start", kSlowStateMs)) << busWatch->output.toStdString() << panel.output.toStdString();
        break;
    case Before::copying: {
        Program source(QStringLiteral("zorim_drag_source"), {bigFile, QStringLiteral("--at"), QStringLiteral("20,300")}, environment);
        ASSERT_TRUE(source.says("ready")) << source.output.toStdString();
        dragFileToNotch(hand.display());
        ASSERT_TRUE(source.says("drop answered: Copy", 30000)) << source.output.toStdString() << panel.output.toStdString();
        ASSERT_TRUE(QTest::qWaitFor([&] { return holdsOpen(panel.process.processId(), bigFile); }, 30000))
            << "the copy is under way\n" << (panel.output + panel.process.readAll()).toStdString();
        break;
    }
    }

    QElapsedTimer clock;
    switch (c.way) {
    case WayOut::controlQ:
        // A click on the notch gives the panel the keyboard, which the
        // search field holds already while it is dictated into.
        if (!dictates) {
            ASSERT_TRUE(hand.clickForKeyboard(320, 10, kSlowStateMs)) << "the panel takes the keyboard";
        }
        // A zoom just before the end: written on the way out.
        hand.control(XK_equal);
        hand.control(XK_q);
        break;
    case WayOut::quitApp: {
        // The settings tab from the left ear, scrolled to its foot, where the
        // links are; its last switch turned off just before "Quit App" is
        // clicked. On a loaded machine the panel follows the hand late, so
        // each step waits for what it has taken in: the wheel turns on only
        // once the page has moved, and the pointer resting on the link shows
        // the link's hand (the panel has taken in every notch before) before
        // either click; the switch's click shows in the preferences.
        hand.moveTo(194, 20);
        ASSERT_TRUE(QTest::qWaitFor([&] { return panelShowsAt(hand.display(), 320, 250); }, 30000)) << "the settings tab shows";
        // Over the page where no link passes by.
        hand.moveTo(200, 250);
        const auto footShows = [&] {
            // The panel reaches below the links: its edge, grey where it
            // meets the desktop, is not what is seen.
            return panelShowsAt(hand.display(), 340, 362) && panelShowsAt(hand.display(), 400, 362)
                && textShowsIn(hand.display(), QRect(362, 320, 38, 50));
        };
        const QRect page(90, 120, 460, 240);
        for (int turn = 0; turn < 100 && !footShows(); ++turn) {
            const QByteArray before = screenBytes(hand.display(), page);
            hand.wheelDown(5);
            if (!QTest::qWaitFor([&] { return footShows() || screenBytes(hand.display(), page) != before; }, kSlowStateMs))
                break;
        }
        ASSERT_TRUE(footShows()) << "the links at the foot show";
        // The last few points of the page: it goes no further than its foot.
        hand.wheelDown(10);
        // Where the page comes to rest depends on how the panel's opening
        // spring went while the wheel turned: the link is found on the
        // screen, the same in two looks, with the pointer on it showing the
        // link's hand.
        int linkRow = -1;
        const auto restsOnQuitApp = [&] {
            return QTest::qWaitFor([&] {
                const int row = middleRowOf(hand.display(), QRect(362, 290, 38, 85), lightText);
                if (row != linkRow) {
                    linkRow = row;
                    hand.moveTo(381, row);
                    return false;
                }
                return row >= 0 && hand.cursorName() == "pointer";
            }, kSlowStateMs);
        };
        ASSERT_TRUE(restsOnQuitApp()) << "the pointer rests on \"Quit App\": " << hand.cursorName().toStdString();
        // The blue of the last switch, at the page's right edge.
        const int switchRow = middleRowOf(hand.display(), QRect(524, 200, 14, 130),
            [](int red, int green, int blue) { return blue > 0xd0 && red < 0x50 && green > 0x60 && green < 0xc0; });
        ASSERT_GE(switchRow, 0) << "the last switch shows, turned on";
        hand.click(531, switchRow);
        ASSERT_TRUE(QTest::qWaitFor([&] {
            return preference(session.preferences(), QStringLiteral("kUseWaveformForDictation"), QStringLiteral("bool")) == QJsonValue(false);
        }, kSlowStateMs)) << "the switch took the click: " << session.preferences().toStdString();
        linkRow = -1;
        ASSERT_TRUE(restsOnQuitApp()) << "the pointer rests on \"Quit App\" again: " << hand.cursorName().toStdString();
        hand.click(381, linkRow);
        break;
    }
    case WayOut::sigterm:
        ::kill(pid_t(panel.process.processId()), SIGTERM);
        break;
    case WayOut::sigint:
        ::kill(pid_t(panel.process.processId()), SIGINT);
        break;
    }
    clock.start();
    if (c.way == WayOut::quitApp) {
        // The link took the click: the quit takes the panel's window away.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !panelShowsAt(hand.display(), 320, 4); }, kEndsWithinMs))
            << "\"Quit App\" did not take the click\n" << (panel.output + panel.process.readAll()).toStdString();
    }
    const bool ended = panel.process.waitForFinished(kEndsWithinMs);
    panel.output += panel.process.readAll();
    ASSERT_TRUE(ended) << "still running " << clock.elapsed() << " ms after it was told to end\n" << panel.output.toStdString();
    EXPECT_EQ(panel.process.exitStatus(), QProcess::NormalExit) << panel.output.toStdString();
    EXPECT_EQ(panel.process.exitCode(), 0) << panel.output.toStdString();

    if (c.way == WayOut::controlQ) {
        EXPECT_EQ(preference(session.preferences(), QStringLiteral("kWindowScale"), QStringLiteral("number")), QJsonValue(1.1))
            << session.preferences().toStdString();
    }
    if (c.way == WayOut::quitApp) {
        EXPECT_EQ(preference(session.preferences(), QStringLiteral("kUseWaveformForDictation"), QStringLiteral("bool")),
            QJsonValue(false))
            << session.preferences().toStdString();
    }
    if (c.before == Before::copying) {
        const QString box = session.home + QStringLiteral("/Desktop/ZORIM Box");
        EXPECT_EQ(QDir(box).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot), QStringList())
            << "a copy cut short leaves nothing in the box";
        EXPECT_TRUE(panel.output.contains("Stopped before the copy was whole")) << panel.output.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(EveryWayOut, QuitEndToEnd,
    testing::Values(QuitCase{"AtRestControlQ", Before::rest, WayOut::controlQ},
        QuitCase{"AtRestQuitApp", Before::rest, WayOut::quitApp}, QuitCase{"AtRestSigterm", Before::rest, WayOut::sigterm},
        QuitCase{"AtRestSigint", Before::rest, WayOut::sigint},
        QuitCase{"MirrorOpenControlQ", Before::mirror, WayOut::controlQ},
        QuitCase{"MirrorOpenSigterm", Before::mirror, WayOut::sigterm},
        QuitCase{"DictatingControlQ", Before::dictating, WayOut::controlQ},
        QuitCase{"AfterADictationSigint", Before::dictated, WayOut::sigint},
        QuitCase{"PlayerOnTheBusSigterm", Before::player, WayOut::sigterm},
        QuitCase{"CalendarServiceControlQ", Before::calendar, WayOut::controlQ},
        QuitCase{"CopyingControlQ", Before::copying, WayOut::controlQ},
        QuitCase{"CopyingSigterm", Before::copying, WayOut::sigterm}),
    [](const testing::TestParamInfo<QuitCase>& info) { return std::string(info.param.name); });

// What holds a thread of the panel on a share that stopped answering when
// the panel is told to end.
enum class Held {
    boxLink, // the box tab shows a link to a file on the share: the look at it waits
    drop, // a folder of the share dropped: its copy waits for a piece
};

struct HeldCase {
    const char* name;
    Held held;
    WayOut way;
};

void PrintTo(const HeldCase& c, std::ostream* out)
{
    *out << c.name;
}

// Whether a start would take the instance lock now.
bool instanceLockFree(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return errno == ENOENT;
    const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return free;
}

// The names the process holds on the bus, its own unique ones included.
QStringList busNamesOf(const QDBusConnection& bus, qint64 pid)
{
    QStringList names;
    const QDBusReply<QStringList> all = bus.interface()->registeredServiceNames();
    for (const QString& name : all.value()) {
        const QDBusReply<uint> owner = bus.interface()->servicePid(name);
        if (owner.isValid() && owner.value() == pid)
            names << name;
    }
    return names;
}

QList<Window> topLevelWindows(Display* x)
{
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    QList<Window> windows;
    if (XQueryTree(x, DefaultRootWindow(x), &root, &parent, &children, &count)) {
        windows = QList<Window>(children, children + count);
        XFree(children);
    }
    return windows;
}

// A top-level window of that name, or none.
Window windowNamed(Display* x, const char* name)
{
    for (const Window window : topLevelWindows(x)) {
        char* title = nullptr;
        const bool named = XFetchName(x, window, &title) && title && std::strcmp(title, name) == 0;
        XFree(title);
        if (named)
            return window;
    }
    return 0;
}

QStringList hiddenCopiesIn(const QString& box)
{
    return QDir(box).entryList({QStringLiteral(".zorim-copy-*")}, QDir::AllEntries | QDir::Hidden | QDir::System);
}

class QuitWhileHeld : public testing::TestWithParam<HeldCase> {};

// The built application is told to end while a thread of it waits on a share
// that stopped answering: the kernel keeps that thread, and with it the
// process, until the share answers. The panel can be started again at once
// all the same: the old process has let go of the instance lock, its windows
// and its bus connections; the new start says an earlier process is still
// ending, shows its panel and writes its preferences, keeps the box and
// leaves alone the hidden copy the old process was making, and ends as usual.
// The old process ends once the share does.
TEST_P(QuitWhileHeld, ANewStartRunsAtOnceAndTheOldProcessEndsWithTheShare)
{
    const HeldCase& c = GetParam();
    TestDisplay display;
    if (!display.isRunning())
        GTEST_SKIP() << "no X server could be started (Xvfb is missing)";
    PrivateBus bus;
    ASSERT_TRUE(bus.isRunning());
    const PrivateHome session(display.environment());
    QProcessEnvironment environment = session.environment;
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
    environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    const QString lockPath = environment.value(QStringLiteral("XDG_RUNTIME_DIR")) + QStringLiteral("/zorim.lock");
    const QString box = session.home + QStringLiteral("/Desktop/ZORIM Box");
    QDir().mkpath(box);
    const QString notes = box + QStringLiteral("/notes.txt");
    {
        QFile file(notes);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("Notes kept in the box\n");
    }

    // Before the share, so that they end after it: a thread held by the
    // share returns only once the share has ended.
    std::optional<Program> first;
    std::optional<Program> source;
    StalledShare share(c.held == Held::boxLink ? StalledShare::Options{{{"minutes.txt", 100}}, -1, {}}
                                               : StalledShare::Options{{{"stalled.bin", 64 << 20}}, 1 << 20, {}});
    if (share.path().isEmpty())
        GTEST_SKIP() << "no share can be mounted here: " << share.unavailable().toStdString();
    QString dropped = QString::fromUtf8(share.path());
    if (c.held == Held::boxLink) {
        ASSERT_EQ(::symlink(share.pathOf("minutes.txt").constData(), QFile::encodeName(box + QStringLiteral("/minutes.txt")).constData()), 0);
        share.hang();
        // A local file: its drop opens the box tab, whose rows look at their files.
        dropped = session.document(QStringLiteral("report.txt"), "Quarterly report\n");
    }

    first.emplace(QStringLiteral("zorim"), QStringList{}, environment);
    ASSERT_TRUE(first->says("Updated Notch Frame")) << first->output.toStdString();
    const qint64 pid = first->process.processId();
    Hand hand(display.name());
    ASSERT_TRUE(hand.display());
    whiteDesktop(hand.display());
    ASSERT_TRUE(QTest::qWaitFor([&] { return panelShowsAt(hand.display(), 320, 4); }, 30000)) << "the notch is drawn";
    const Window selectionOwner = windowNamed(hand.display(), "Qt Selection Owner for zorim");
    ASSERT_NE(selectionOwner, Window(0)) << "the panel's connection to the display";
    QDBusConnection watcher = bus.connect(QStringLiteral("watcher"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !busNamesOf(watcher, pid).isEmpty(); }, 30000)) << "the panel is on the bus";

    source.emplace(QStringLiteral("zorim_drag_source"), QStringList{dropped, QStringLiteral("--at"), QStringLiteral("20,300")}, environment);
    ASSERT_TRUE(source->says("ready")) << source->output.toStdString();
    dragFileToNotch(hand.display());
    ASSERT_TRUE(source->says("drop answered: Copy", 30000)) << source->output.toStdString() << first->printed().toStdString();
    ASSERT_TRUE(share.says(" held")) << "a thread of the panel waits on the share\n" << share.printed().toStdString();
    if (c.held == Held::drop) {
        ASSERT_EQ(hiddenCopiesIn(box).size(), 1) << "the copy is half made";
    }

    switch (c.way) {
    case WayOut::controlQ:
        ASSERT_TRUE(hand.clickForKeyboard(320, 10, kSlowStateMs)) << "the panel takes the keyboard";
        hand.control(XK_q);
        break;
    case WayOut::sigterm:
        ::kill(pid_t(pid), SIGTERM);
        break;
    default:
        FAIL() << "not a way out of this table";
    }
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return instanceLockFree(lockPath); }, kEndsWithinMs))
        << "the instance lock is still held " << clock.elapsed() << " ms after the quit\n" << first->printed().toStdString();
    ASSERT_NE(first->process.state(), QProcess::NotRunning) << "the old process waits on the share still";
    // What a new panel would meet of the old one is gone.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !topLevelWindows(hand.display()).contains(selectionOwner); }, kEndsWithinMs))
        << "the old process's connection to the display is closed";
    EXPECT_TRUE(QTest::qWaitFor([&] { return busNamesOf(watcher, pid).isEmpty(); }, kEndsWithinMs))
        << busNamesOf(watcher, pid).join(QLatin1Char(' ')).toStdString();
    EXPECT_FALSE(panelShowsAt(hand.display(), 320, 4)) << "the old panel is not drawn";

    Program second(QStringLiteral("zorim"), {}, environment);
    ASSERT_TRUE(second.says("Updated Notch Frame")) << second.output.toStdString();
    EXPECT_TRUE(second.says("ZORIM: An earlier process is still ending")) << second.output.toStdString();
    EXPECT_FALSE(second.printed().contains("Already running"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return panelShowsAt(hand.display(), 320, 4); }, 30000)) << "the new panel's notch is drawn";
    ASSERT_TRUE(hand.clickForKeyboard(320, 10, kSlowStateMs)) << "the new panel takes the keyboard";
    hand.control(XK_equal);
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return preference(session.preferences(), QStringLiteral("kWindowScale"), QStringLiteral("number")) == QJsonValue(1.1);
    }, 30000)) << "the new panel writes its preferences: " << session.preferences().toStdString();
    if (c.held == Held::drop) {
        EXPECT_TRUE(second.says("an earlier process that is still ending may be using it", 30000)) << second.output.toStdString();
        EXPECT_EQ(hiddenCopiesIn(box).size(), 1) << "the old process's copy is left to it";
    }

    hand.control(XK_q);
    EXPECT_TRUE(second.process.waitForFinished(kEndsWithinMs)) << second.printed().toStdString();
    EXPECT_EQ(second.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.process.exitCode(), 0);

    share.end();
    EXPECT_TRUE(first->process.waitForFinished(30000)) << "the old process ends with the share";
    QFile kept(notes);
    EXPECT_TRUE(kept.open(QIODevice::ReadOnly) && kept.readAll() == "Notes kept in the box\n");
    if (c.held == Held::boxLink) {
        EXPECT_TRUE(QFileInfo(box + QStringLiteral("/minutes.txt")).isSymLink()) << "the link stays in the box";
    }
}

INSTANTIATE_TEST_SUITE_P(HeldByAShare, QuitWhileHeld,
    testing::Values(HeldCase{"BoxLinkControlQ", Held::boxLink, WayOut::controlQ},
        HeldCase{"BoxLinkSigterm", Held::boxLink, WayOut::sigterm}, HeldCase{"DropControlQ", Held::drop, WayOut::controlQ},
        HeldCase{"DropSigterm", Held::drop, WayOut::sigterm}),
    [](const testing::TestParamInfo<HeldCase>& info) { return std::string(info.param.name); });

} // namespace
