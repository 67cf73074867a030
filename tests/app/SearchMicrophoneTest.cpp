/*
 * Drives a real NotchWindow whose screens, scheduler, audio input, speech recogniser, pasteboard
 * and workspace are fakes, to check dictation into the panel's search field. Each test opens the
 * window with the pointer at the top so the field appears with the keyboard, clicks the
 * microphone, feeds buffers to the audio input and results to the newest recognition task, and
 * then checks the field's text, its focus, the microphone's drawn light and the log. Every helper
 * ends with settle, so queued work has run before the next assertion reads state.
 */
#include "FakeDesktop.h"
#include "FakePasteboard.h"
#include "FakeScheduler.h"
#include "FakeScreens.h"
#include "FakeSpeech.h"
#include "SceneSearch.h"
#include "TestPlatform.h"
#include "WheelReports.h"

#include "app/NotchWindow.h"
#include "dictation/SpeechManager.h"
#include "panel/NotchView.h"
#include "ui/TextField.h"

#include <QCoreApplication>
#include <QEnterEvent>
#include <QImage>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The panel window as the user has it: the pointer brings the search field,
// the microphone beside it is clicked, keys are typed into the window. The
// microphone and the recogniser are the fakes of the platform layer.
class SearchMicrophoneTest : public testing::Test {
public:
    static constexpr float voice = 0.1f; // -20 dB
    // 94 × 1024 / 48000 ≈ 2.006 s, while 93 buffers give ≈ 1.984 s. The silence case uses this to
    // show that 93 quiet buffers keep listening and the 94th ends it.
    static constexpr int twoSeconds = 94; // 1024-frame buffers at 48 kHz

    // Each test starts with this one display; the failure loop sets it again after installFakes.
    SearchMicrophoneTest() { testenv::screens().set({{QStringLiteral("Built-in Display"), {0, 0, 1512, 982}, true}}); }

    // The window, and the pointer at the top centre until the field has the keyboard.
    void open()
    {
        window = std::make_unique<NotchWindow>();
        // The window settles before the pointer arrives, so the enter event meets a laid-out view.
        settle();
        const QPoint top(NotchWindow::width / 2, 2);
        // The enter event goes straight to the viewport before the move, and y = 2 keeps the
        // pointer at the top edge.
        QEnterEvent enter(top, top, window->viewport()->mapToGlobal(top));
        QCoreApplication::sendEvent(window->viewport(), &enter);
        QTest::mouseMove(window->windowHandle(), top);
        settle();
        ASSERT_TRUE(field()) << "the search field shows";
        ASSERT_TRUE(field()->isFocused());
    }
    // Advances the fake clock by half a second, which runs timers and posted work that are due.
    void settle() { testenv::scheduler().advance(0.5); }

    NotchView& root() const { return *window->rootView(); }
    ui::TextField* field() const
    {
        // Returns null when the field is not shown; the swipe test relies on this after the tab
        // changes.
        return testenv::findItem<ui::TextField>(window->rootView(), QStringLiteral("NotchSearchLayout.search.field"));
    }
    ui::View* mic() const { return testenv::findItem<ui::View>(window->rootView(), QStringLiteral("NotchSearchLayout.search.mic")); }
    // The centre of the microphone's scene rectangle in viewport coordinates, which is where
    // clicks land and light is counted.
    QPoint micPoint() const { return window->mapFromScene(mic()->sceneBoundingRect().center()); }
    void clickMic()
    {
        ASSERT_TRUE(mic());
        // A hand's press and release come in turns of their own.
        QTest::mousePress(window->viewport(), Qt::LeftButton, {}, micPoint());
        settle();
        QTest::mouseRelease(window->viewport(), Qt::LeftButton, {}, micPoint());
        settle();
    }
    void type(const QString& text)
    {
        QTest::keyClicks(window->viewport(), text);
        settle();
    }
    void pressReturn()
    {
        QTest::keyClick(window->viewport(), Qt::Key_Return);
        settle();
    }
    // What the microphone hears, in 1024-frame buffers.
    void hear(int buffers, float value)
    {
        auto& microphone = testenv::audioInput();
        for (int i = 0; i < buffers; ++i)
            microphone.deliver(microphone.constant(value));
        settle();
    }
    // Dereferences the newest task, so it needs a click that has already started a recognition.
    FakeSpeechRecognizer::Task& task() const { return *testenv::speechRecognizers().recognizerForEnUs->tasks.back(); }
    void recognised(const QString& text, bool isFinal)
    {
        task().result(text, isFinal);
        settle();
    }
    // Both must hold: the manager dictating into the field and the audio input running. Either one
    // alone counts as not listening.
    bool listening() const { return root().speechManager().isDictatingIntoField() && testenv::audioInput().isRunning(); }
    // A missing field gives a marker string, so EXPECT_EQ reports a mismatch instead of
    // dereferencing null.
    std::string shown() const { return field() ? field()->text().toStdString() : "<no field>"; }
    // Light pixels drawn in a 32-point square around the microphone.
    int lightAroundMic()
    {
        QImage image(NotchWindow::width, NotchWindow::height, QImage::Format_ARGB32_Premultiplied);
        // The black fill makes only drawn pixels count as light.
        image.fill(Qt::black);
        {
            QPainter painter(&image);
            window->scene()->render(&painter, image.rect(), window->sceneRect());
        }
        // A 32 × 32 rectangle spans exactly 32 rows and columns inclusive, so at most 1024 pixels
        // are counted. A pixel counts when its grey level is above 70.
        const QRect around(micPoint() - QPoint(16, 16), QSize(32, 32));
        int lit = 0;
        for (int y = around.top(); y <= around.bottom(); ++y) {
            for (int x = around.left(); x <= around.right(); ++x)
                lit += qGray(image.pixel(x, y)) > 70 ? 1 : 0;
        }
        return lit;
    }

    std::unique_ptr<NotchWindow> window;
};

TEST_F(SearchMicrophoneTest, AClickDictatesIntoTheFieldAfterItsTextAndReturnEndsIt)
{
    open();
    // The typed text stays in front, and results are joined to it with one space.
    type(QStringLiteral("weather"));
    const int atRest = lightAroundMic();
    clickMic();
    ASSERT_TRUE(listening());
    EXPECT_TRUE(field()->isFocused()) << "the click leaves the keyboard with the field";
    hear(3, 0);
    const int quiet = lightAroundMic();
    hear(3, voice);
    const int loud = lightAroundMic();
    // Silence already lights the microphone, and a voice grows it by more than 40 of the counted
    // pixels.
    EXPECT_GT(quiet, atRest) << "the microphone shows that it listens";
    EXPECT_GT(loud, quiet + 40) << "and its disc grows with the voice";

    recognised(QStringLiteral("in paris"), false);
    EXPECT_EQ(shown(), "weather in paris");
    // A later partial result replaces the earlier one instead of adding to it.
    recognised(QStringLiteral("in paris today"), false);
    EXPECT_EQ(shown(), "weather in paris today");

    pressReturn();
    EXPECT_FALSE(listening()) << "Return ends the listening";
    EXPECT_TRUE(testenv::workspace().opened.isEmpty()) << "and searches nothing";
    EXPECT_TRUE(root().searchHistory().isEmpty());
    // A final result that arrives after Return still writes, but here it matches what is shown, so
    // the text stays the same.
    recognised(QStringLiteral("in paris today"), true);
    EXPECT_EQ(shown(), "weather in paris today");
    EXPECT_TRUE(field()->isFocused());
    EXPECT_LE(lightAroundMic(), atRest + 2) << "the microphone is back at rest";
    // Two more seconds let any delayed paste or key posting run before the checks that none
    // happened.
    testenv::scheduler().advance(2);
    EXPECT_TRUE(testenv::pasteboard().writes.isEmpty()) << "nothing is pasted anywhere";
    EXPECT_TRUE(testenv::keyEvents().posted.isEmpty());

    pressReturn();
    EXPECT_EQ(root().searchHistory(), QStringList{"weather in paris today"}) << "the next Return searches the text";
}

TEST_F(SearchMicrophoneTest, ASecondClickOrTwoSecondsOfSilenceEndIt)
{
    open();
    clickMic();
    hear(10, voice);
    recognised(QStringLiteral("hello"), false);
    // A second click stops listening, yet the final result that follows still reaches the field.
    clickMic();
    EXPECT_FALSE(listening());
    recognised(QStringLiteral("hello world"), true);
    EXPECT_EQ(shown(), "hello world");
    EXPECT_TRUE(field()->isFocused());

    // A new session appends after the words of the finished one, giving "hello world again".
    clickMic();
    ASSERT_TRUE(listening());
    hear(10, voice);
    recognised(QStringLiteral("again"), false);
    hear(twoSeconds - 1, 0);
    EXPECT_TRUE(listening());
    hear(1, 0);
    EXPECT_FALSE(listening());
    recognised(QStringLiteral("again"), true);
    EXPECT_EQ(shown(), "hello world again");
}

TEST_F(SearchMicrophoneTest, FailuresLeaveTheFieldFocusedAndAsItWas)
{
    // Each case has an optional platform fault set before the window opens, an optional step after
    // the click, and the log line expected.
    const struct {
        const char* name;
        std::function<void()> platform;
        // After the click; empty when the click itself fails.
        std::function<void(SearchMicrophoneTest&)> then;
        QString line;
    } cases[] = {
        {"no model", [] { testenv::speechRecognizers().available = false; }, {},
            "SpeechManager: Cannot dictate into the search field: there is no en-US speech model"},
        {"no microphone", [] { testenv::audioInput().startError = QStringLiteral("No audio input device"); }, {},
            "SpeechManager: Cannot dictate into the search field: No audio input device"},
        {"microphone cannot be opened", {},
            [](SearchMicrophoneTest& t) {
                // The audio input stops on its own after a start that succeeded.
                testenv::audioInput().stopByItself(QStringLiteral("No audio input device"));
                t.settle();
                // The recogniser heard nothing at all.
                t.recognised(QString(), true);
            },
            "SpeechManager: AudioEngine stopped: No audio input device"},
        {"recogniser fails", {},
            [](SearchMicrophoneTest& t) {
                t.hear(5, voice);
                t.recognised(QStringLiteral("almost"), false);
                // The partial result is shown while listening, yet after the error the field is
                // back at "abc".
                EXPECT_EQ(t.shown(), "abc almost");
                t.task().error(QStringLiteral("The speech model could not be loaded"));
                t.settle();
            },
            "SpeechManager: Recognition Error: The speech model could not be loaded"},
    };
    for (const auto& c : cases) {
        // Fresh fakes for each case keep one case's fault from reaching the next.
        testenv::installFakes();
        testenv::screens().set({{QStringLiteral("Built-in Display"), {0, 0, 1512, 982}, true}});
        if (c.platform)
            c.platform();
        open();
        type(QStringLiteral("abc"));
        // Clearing the log here means only lines from the click and after are matched.
        testenv::clearLog();
        clickMic();
        if (c.then)
            c.then(*this);
        EXPECT_FALSE(listening()) << c.name;
        EXPECT_EQ(shown(), "abc") << c.name;
        EXPECT_TRUE(field()->isFocused()) << c.name;
        // On failure, the message lists every logged line.
        EXPECT_TRUE(testenv::logged(c.line)) << c.name << ": " << testenv::logLines().join(" | ").toStdString();
        // The window is dropped so the next case opens a new one over the fresh fakes.
        window.reset();
    }
}

TEST_F(SearchMicrophoneTest, TypingOrLeavingTheFieldKeepsItTheUsers)
{
    open();
    clickMic();
    hear(5, voice);
    recognised(QStringLiteral("hello"), false);
    // Typing a key ends dictation and keeps the typed character.
    type(QStringLiteral("!"));
    EXPECT_EQ(shown(), "hello!");
    recognised(QStringLiteral("hello there"), false);
    // Results that arrive after typing are ignored.
    EXPECT_EQ(shown(), "hello!") << "typed text is not written over";
    EXPECT_FALSE(listening()) << "typing took over";

    clickMic();
    recognised(QStringLiteral("more"), false);
    EXPECT_EQ(shown(), "hello! more");
    // Escape empties the field and takes the keyboard from it; the final result later does not
    // refill it.
    QTest::keyClick(window->viewport(), Qt::Key_Escape);
    settle();
    EXPECT_FALSE(listening()) << "the field lost the keyboard";
    recognised(QStringLiteral("more words"), true);
    EXPECT_EQ(root().textInput(), QString()) << "Escape emptied it, and it stays so";
}

// The field goes off the screen with its tab: the microphone, whose light
// went with it, stops listening, and what was said still reaches the field.
TEST_F(SearchMicrophoneTest, ASwipeToAnotherTabEndsTheListeningAndKeepsTheWords)
{
    open();
    clickMic();
    hear(5, voice);
    recognised(QStringLiteral("hello"), false);
    // A horizontal touchpad swipe replayed on the viewport moves the panel to another tab.
    testenv::play(window->viewport(), QPoint(500, 80), testenv::touchpadSwipe(30, 250, {1, 0}));
    settle();
    ASSERT_TRUE(root().showBox());
    ASSERT_FALSE(field()) << "the search field is off the screen";
    EXPECT_FALSE(listening());
    EXPECT_FALSE(testenv::audioInput().isRunning()) << "the microphone is released";
    hear(5, voice);
    // Buffers heard after the swipe do not reopen the request, which reads as ended.
    EXPECT_TRUE(task().request->take().ended) << "the audio ended at the swipe";
    recognised(QStringLiteral("hello world"), true);
    // The final result still reaches the text input, though no field is on screen.
    EXPECT_EQ(root().textInput(), "hello world");
}

} // namespace
