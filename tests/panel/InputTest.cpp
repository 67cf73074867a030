/*
 * Tests how the panel's input monitors handle key, scroll and modifier-flag events. A true result
 * means the event goes on to the rest of the app, and false means the panel swallowed it. Each
 * test starts from a view that has appeared and settled, changes view or settings state, sends
 * events through the fake monitors, and then checks the state. Work queued for the scheduler's
 * next turn is only checked after another settle.
 */
#include "PanelFixture.h"
#include "FakeSpeech.h"

namespace key = platform::keycode;
using Phase = platform::ScrollEvent::Phase;

class InputTest : public PanelTest {
protected:
    // appear() starts the appearance-time work checked in the last test, and settling runs what it
    // queued, so each test begins with an empty queue.
    InputTest() { view.appear(); settle(); }
    FakeInputMonitors& input() { return testenv::input(); }
};

TEST_F(InputTest, ZoomKeysWithinHalfToDoubleAndOnlyOverTheNotch)
{
    // With the pointer off the panel and nothing focused, even Command-plus is not the panel's, so
    // it goes on.
    EXPECT_TRUE(input().command(24, QStringLiteral("+"))) << "neither hovered nor focused: passed on";
    view.isHovering.set(true);
    const struct {
        double from;
        const char* key;
        double to;
    } cases[] = {
        {1.95, "=", 2.0}, {2.0, "+", 2.0}, {0.55, "-", 0.5}, {0.5, "-", 0.5}, {1.7, "0", 1.0},
        {7, "=", 2.0}, {-1, "-", 0.5},
        // A bad stored factor steps from the limit it is drawn at.
        {-3, "=", 0.6}, {-3, "-", 0.5}, {7, "-", 1.9}, {qQNaN(), "+", 1.1}, {qInf(), "-", 0.9},
    };
    // Each case sets a stored factor, sends Command with the key, and expects one 0.1 step kept
    // within 0.5 to 2.0, or a reset to 1.0 by "0". For example, 1.95 with "=" clamps to 2.0, and 7
    // is drawn at 2.0, so "-" gives 1.9. NaN and infinity act as 1.0, so "+" gives 1.1 and "-"
    // gives 0.9.
    for (const auto& c : cases) {
        settings().setWindowScale(c.from);
        // The key is swallowed even when the step leaves the factor unchanged at a limit.
        EXPECT_FALSE(input().command(0, QString::fromLatin1(c.key))) << c.key << " swallowed even at the limit";
        EXPECT_NEAR(settings().windowScale(), c.to, 1e-9) << c.from << c.key;
    }
    // Command is required: a plain "=" goes on even while hovered.
    EXPECT_TRUE(input().key(24, QStringLiteral("="))) << "without Command";
    // Command-Z is no zoom key, so it goes on while hovered.
    EXPECT_TRUE(input().command(6, QStringLiteral("z")));
}

TEST_F(InputTest, EditKeys)
{
    auto& sent = testenv::responder().sent;
    view.showBox.set(true);
    // With only the box open, the arrow belongs to its text field, so it goes on.
    EXPECT_TRUE(input().key(key::leftArrow)) << "only the box open: the cursor moves";
    view.showFullPlayer.set(true);
    // Over the full player, the arrow is swallowed and closes only the player, leaving the box
    // open.
    EXPECT_FALSE(input().key(key::leftArrow));
    EXPECT_FALSE(view.showFullPlayer());
    EXPECT_TRUE(view.showBox());

    view.textInput.set(QStringLiteral("typed"));
    view.manualExpanded.set(true);
    view.showClock.set(true);
    // Escape empties the typed text and undoes a manual expansion, yet the selected clock tab
    // stays.
    EXPECT_FALSE(input().key(key::escape));
    EXPECT_TRUE(view.textInput().isEmpty());
    EXPECT_FALSE(view.manualExpanded());
    EXPECT_TRUE(view.showClock()) << "Escape leaves the clock, box, calendar and control center";
    EXPECT_FALSE(input().key(key::escape)) << "swallowed with nothing open too";

    // Command-A, X, C and V are each swallowed and send one action to the responder, and Control-V
    // below sends a second "paste:", giving five entries.
    EXPECT_FALSE(input().command(key::a, QStringLiteral("a")));
    EXPECT_FALSE(input().command(key::x, QStringLiteral("x")));
    EXPECT_FALSE(input().command(key::c, QStringLiteral("c")));
    EXPECT_FALSE(input().command(key::v, QStringLiteral("v")));
    platform::ModifierFlags control;
    control.control = true;
    EXPECT_FALSE(input().key(key::v, QStringLiteral("v"), control));
    EXPECT_EQ(sent, QStringList({"selectAll:", "cut:", "copy:", "paste:", "paste:"}));
    EXPECT_TRUE(input().command(6, QStringLiteral("z"))) << "Command-Z goes on to Undo";
    EXPECT_TRUE(input().key(key::a, QStringLiteral("a")));
}

TEST_F(InputTest, ScrollRules)
{
    EXPECT_TRUE(input().scroll(0, 10)) << "no HUD: a vertical scroll goes on";
    // A sideways delta must exceed 0.8 to count as a swipe.
    EXPECT_TRUE(input().scroll(0.8, 0)) << "exactly 0.8 sideways is no swipe";
    // A sideways 5 is a swipe, but with no tab open there is nothing to close, so it goes on.
    EXPECT_TRUE(input().scroll(5, 0)) << "no tab to close";

    view.showFullPlayer.set(true);
    // A leftward swipe over the full player is swallowed; the close is queued, so the player still
    // shows until the next settle.
    EXPECT_FALSE(input().scroll(-5, 1));
    EXPECT_TRUE(view.showFullPlayer()) << "closed on the next turn";
    settle();
    EXPECT_FALSE(view.showFullPlayer());

    hud().setVolume(0.5);
    // Vertical deltas move the HUD's level by 0.002 per point: 50 raises volume 0.5 to 0.6, and
    // -100 lowers brightness 0.5 to 0.3.
    EXPECT_FALSE(input().scroll(0, 50));
    EXPECT_DOUBLE_EQ(hud().currentVolume(), 0.6);
    hud().setKeyboardBrightness(0.5);
    EXPECT_FALSE(input().scroll(0, -100));
    EXPECT_DOUBLE_EQ(hud().currentBrightness(), 0.3);
    EXPECT_EQ(hud().hudType(), HardwareMonitor::HUDType::brightness);

    time().advance(1.9);
    // At 1.9 seconds the HUD still shows, so this sideways scroll is swallowed and leaves
    // brightness alone.
    EXPECT_FALSE(input().scroll(30, 0)) << "every scroll is swallowed while the HUD shows";
    EXPECT_DOUBLE_EQ(hud().currentBrightness(), 0.3);
    // At 3.8 seconds after the brightness change the HUD still shows, which holds only because the
    // sideways scroll restarted its hide timer.
    time().advance(1.9);
    EXPECT_TRUE(hud().showHUD()) << "the sideways scroll restarted the hide timer";

    // NaN, infinite and huge deltas are swallowed without making the level non-finite; the -1e308
    // step clamps it to 0.
    const double broken[][2] = {{qQNaN(), qQNaN()}, {qInf(), 1e308}, {0, -1e308}};
    for (const auto& d : broken) {
        EXPECT_FALSE(input().scroll(d[0], d[1]));
        EXPECT_TRUE(std::isfinite(hud().currentBrightness()));
    }
    EXPECT_DOUBLE_EQ(hud().currentBrightness(), 0.0) << "a huge finite delta clamps";
}

TEST_F(InputTest, WheelNotchesCountAsLinesAndTrackpadDeltasAsPoints)
{
    // What the window's wheel events become before the monitors read them.
    const auto wheel = [this](QPoint pixels, QPoint angle) {
        // A static counter gives each synthetic event a later timestamp than the one before,
        // across all calls.
        static quint64 stamp = 100000;
        stamp += 1000;
        // A null pixel delta stands for a mouse wheel and is sent with no scroll phase, so its
        // angle is read; a trackpad event carries pixels and an update phase.
        const auto e = platform::ScrollEvent::fromWheel(stamp, angle, pixels, pixels.isNull() ? Qt::NoScrollPhase : Qt::ScrollUpdate);
        return input().deliverScrollWheel(e);
    };
    struct Case {
        const char* what;
        QPoint pixels;
        QPoint angle;
        double volume;
    };
    // One 120-unit notch is one line worth 0.002, so three notches down give 0.5 - 0.006 = 0.494.
    // The trackpad's 50 pixels count as points and give 0.6, whatever its angle.
    const Case cases[] = {
        {"one notch up", {}, {0, 120}, 0.502},
        {"three notches down", {}, {0, -360}, 0.494},
        {"a trackpad's 50 points", {0, 50}, {0, 400}, 0.6},
    };
    for (const Case& c : cases) {
        hud().setVolume(0.5);
        EXPECT_FALSE(wheel(c.pixels, c.angle)) << c.what;
        EXPECT_NEAR(hud().currentVolume(), c.volume, 1e-9) << c.what;
    }
    // Lets the HUD raised by the volume changes hide, since every scroll is swallowed while it
    // shows and the swipe checks below would fail.
    time().advance(3);
    ASSERT_FALSE(hud().showHUD());

    view.showFullPlayer.set(true);
    EXPECT_TRUE(wheel({}, {0, 120})) << "a vertical notch is no swipe";
    EXPECT_TRUE(wheel({0, 40}, {0, 320})) << "nor a vertical trackpad scroll";
    // A sideways notch of -120 is one line leftward, beyond 0.8, so it swipes the full player
    // closed at the next settle.
    EXPECT_FALSE(wheel({}, {-120, 0})) << "a sideways notch is a line, more than 0.8";
    settle();
    EXPECT_FALSE(view.showFullPlayer());
}

TEST_F(InputTest, FnKeyPushToTalk)
{
    platform::ModifierFlags fn;
    fn.function = true;
    platform::ModifierFlags shift;
    shift.shift = true;
    testenv::clearLog();
    // Shift alone starts nothing and logs nothing.
    input().flags(shift);
    settle();
    EXPECT_TRUE(testenv::logLines().isEmpty());

    // The pressed state is applied on the scheduler's next turn, not while the flags event is
    // handled.
    input().flags(fn);
    EXPECT_FALSE(view.isFnKeyPressed()) << "changed on the next turn";
    // Each Fn event logs its own startRecording on arrival, so two before the turn give a count of
    // 2.
    input().flags(fn);
    settle();
    EXPECT_TRUE(view.isFnKeyPressed());
    EXPECT_EQ(testenv::logLines().count("SpeechManager: startRecording called"), 2) << "both arrived before the turn";
    // Fn reported again while already pressed starts no further recording.
    input().flags(fn);
    settle();
    EXPECT_EQ(testenv::logLines().count("SpeechManager: startRecording called"), 2);
    input().flags({});
    settle();
    EXPECT_FALSE(view.isFnKeyPressed());

    // A tap so quick that the release comes before the press's turn.
    testenv::clearLog();
    // Press and release both arrive before the turn. The press still logs one startRecording, but
    // the view ends released, not recording, and with the microphone stopped.
    input().flags(fn);
    input().flags({});
    settle();
    EXPECT_FALSE(view.isFnKeyPressed());
    EXPECT_EQ(testenv::logLines().count("SpeechManager: startRecording called"), 1);
    EXPECT_FALSE(view.speechManager().isRecording());
    EXPECT_FALSE(testenv::audioInput().isRunning()) << "the microphone is let go after the tap";
}

TEST_F(InputTest, AppearanceChecksAccessibilityAndHandsOverTheCity)
{
    // Sun times for the selected city exist as soon as the view has appeared.
    EXPECT_TRUE(clock().sunrise().has_value()) << "the selected city's sun times at once";
    // With accessibility untrusted, the warnings are logged exactly 2.0 seconds after appearance,
    // not at 1.99.
    testenv::accessibility().trusted = false;
    time().advance(1.99);
    EXPECT_FALSE(testenv::logged("NotchView: Skipping Explicit Speech Auth (Crasher)..."));
    time().advance(0.01);
    EXPECT_TRUE(testenv::logged("NotchView: Skipping Explicit Speech Auth (Crasher)..."));
    EXPECT_TRUE(testenv::logged("NotchView: WARNING - Accessibility Permissions NOT Granted. Fn Key may not work."));

    // Once settled, a city at 90, 0 yields no sunrise.
    settings().setSelectedCity({QStringLiteral("North Pole"), QStringLiteral("North Pole"), 90, 0});
    settle();
    EXPECT_FALSE(clock().sunrise().has_value()) << "no sun times at the pole";
}
