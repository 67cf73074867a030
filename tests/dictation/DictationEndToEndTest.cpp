/*
 * Runs one push-to-talk dictation end to end on real layers: a Qt scheduler, the Pocketsphinx
 * recognizer and XTest key events on a private X server. Only the microphone and the pasteboard
 * stay fakes, and the microphone is fed a synthesized spoken clip. FocusedWindow plays the target
 * application: it holds the keyboard focus and records every key press and release that reaches
 * it. The test skips when the en-US model or an X server is missing. It waits up to a minute each
 * for running text and for the four paste keys, then checks the single pasteboard write.
 */
#include "FakePasteboard.h"
#include "FakeSpeech.h"
#include "SpokenAudio.h"
#include "TestDisplay.h"
#include "TestPlatform.h"

#include "dictation/SpeechManager.h"
#include "platform/Platform.h"
#include "platform/PocketsphinxRecognizer.h"
#include "platform/QtScheduler.h"
#include "platform/XTestKeyEvents.h"

#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace {

// A window of another application that has the keyboard focus, as a text
// field waiting for the paste would; it keeps the keys that reach it.
class FocusedWindow {
public:
    // XOpenDisplay returns null when the display cannot be reached; the constructor then stops
    // early and isOpen() reports false.
    explicit FocusedWindow(const QByteArray& display) : display_(XOpenDisplay(display.constData()))
    {
        if (!display_)
            return;
        window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 200, 50, 0, 0, 0);
        // StructureNotifyMask is selected as well as the key masks so that the MapNotify waited
        // for below is delivered.
        XSelectInput(display_, window_, KeyPressMask | KeyReleaseMask | StructureNotifyMask);
        XMapWindow(display_, window_);
        // Blocks until the server reports the window mapped, because setting the focus on a window
        // that is not yet viewable is an X error.
        for (XEvent e; XWindowEvent(display_, window_, StructureNotifyMask, &e), e.type != MapNotify;) {
        }
        XSetInputFocus(display_, window_, RevertToParent, CurrentTime);
        // Flushes the focus request so it is in effect before any key is synthesized.
        XSync(display_, False);
    }
    ~FocusedWindow()
    {
        if (display_)
            XCloseDisplay(display_);
    }
    bool isOpen() const { return display_ != nullptr; }

    // "control down", "v up" and the like, as far as they have arrived.
    QStringList keys()
    {
        // Drains every queued event without blocking, and keys_ keeps what earlier calls
        // collected, so a polling loop sees the whole history.
        while (XPending(display_) > 0) {
            XEvent e;
            XNextEvent(display_, &e);
            if (e.type != KeyPress && e.type != KeyRelease)
                continue;
            // Index 0 gives the unshifted keysym. Keys other than left Control and v are recorded
            // as other, so a stray key would fail the final comparison.
            const KeySym sym = XLookupKeysym(&e.xkey, 0);
            const char* name = sym == XK_Control_L ? "control" : sym == XK_v ? "v" : "other";
            keys_ << QStringLiteral("%1 %2").arg(name, e.type == KeyPress ? "down" : "up");
        }
        return keys_;
    }

private:
    Display* display_ = nullptr;
    Window window_ = 0;
    QStringList keys_;
};

// Fn held while a sentence is spoken into the microphone, then let go: the
// real decoder hears it, the overlay's text follows it, and the focused
// window gets the paste chord once the text and a space are on the pasteboard.
TEST(DictationEndToEnd, ASpokenSentenceIsPastedIntoTheFocusedWindow)
{
    if (!QFile::exists(platform::PocketsphinxRecognizer::defaultModelFolder() + QStringLiteral("/en-us.lm.bin")))
        GTEST_SKIP() << "the en-US model is not installed (Debian package pocketsphinx-en-us)";
    QString why;
    // The clip is synthesized at run time, and why carries the reason when it cannot be made.
    const auto clip = testenv::speak(QStringLiteral("hello world"), &why);
    ASSERT_TRUE(clip) << why.toStdString();
    TestDisplay display;
    if (!display.isRunning())
        GTEST_SKIP() << "no X server could be started (Xvfb is missing)";
    FocusedWindow window(display.name());
    ASSERT_TRUE(window.isOpen());
    // The real layers go before the display does.
    struct Restore {
        ~Restore() { testenv::installFakes(); }
    } restore;

    // A Qt scheduler, so timed steps run inside the event loop that QTest::qWaitFor spins.
    const auto scheduler = std::make_shared<platform::QtScheduler>();
    platform::install<platform::Scheduler>(scheduler);
    platform::install<platform::SpeechRecognizers>(std::make_shared<platform::PocketsphinxRecognizers>(scheduler));
    platform::install<platform::KeyEvents>(std::make_shared<platform::XTestKeyEvents>(display.name()));
    auto& microphone = testenv::audioInput();
    // Two channels at the clip's own sample rate, matching the two-channel buffers delivered
    // below.
    microphone.format = {clip->sampleRate, 2};
    SpeechManager speech;
    QStringList shownTexts;
    QObject::connect(&speech, &SpeechManager::recognizedTextChanged, [&] {
        if (!speech.recognizedText().isEmpty())
            shownTexts << speech.recognizedText();
    });
    float loudest = 0;
    QObject::connect(&speech, &SpeechManager::audioLevelChanged, [&] { loudest = std::max(loudest, speech.audioLevel()); });

    speech.startRecording();
    ASSERT_TRUE(speech.isRecording());
    // 0.3 s of silence before and after the clip, all cut into two-channel tap buffers.
    const auto pause = testenv::silence(0.3, clip->sampleRate);
    for (const auto* clipPart : {&pause, &*clip, &pause}) {
        for (const auto& buffer : testenv::tapBuffers(*clipPart, 2))
            microphone.deliver(buffer);
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return !shownTexts.isEmpty(); }, 60000)) << "running text while Fn is held";
    // Speech at normal volume must lift the meter above 0.3 at least once.
    EXPECT_GT(loudest, 0.3f) << "the level follows the voice";
    speech.stopRecording();
    EXPECT_FALSE(microphone.isRunning()) << "the microphone is released at once";

    // Four key events mean Control and v have each gone down and come up.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.keys().size() >= 4; }, 60000))
        << "pasted: " << testenv::pasteboard().writes.join(QLatin1Char('|')).toStdString();
    const QStringList writes = testenv::pasteboard().writes;
    ASSERT_EQ(writes.size(), 1);
    EXPECT_TRUE(writes[0].startsWith(QLatin1String("text:")) && writes[0].endsWith(QLatin1Char(' ')));
    EXPECT_TRUE(writes[0].contains(QLatin1String("hello")) && writes[0].contains(QLatin1String("world")))
        << writes[0].toStdString();
    EXPECT_EQ(window.keys(), QStringList({"control down", "v down", "v up", "control up"}));
    // The pasted string is exactly the final recognized text followed by a space.
    EXPECT_EQ(QStringLiteral("text:") + speech.recognizedText() + QLatin1Char(' '), writes[0]);
}

} // namespace
