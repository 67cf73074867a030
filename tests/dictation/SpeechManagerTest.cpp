/*
 * Unit tests for SpeechManager on fakes reached through testenv: audio input, recognizer,
 * scheduler, pasteboard, key events, random draws and capture authorization. SpeechTest builds the
 * manager lazily, so a test can change fakes or capture the constructor's log lines first. linesOf
 * runs one step plus the scheduled work it queued and returns only the lines that step logged.
 * Parameterized suites tabulate the start, stop and monitoring states, what one push-to-talk
 * dictation pastes, and the level meter's mapping from a buffer to a number. The remaining tests
 * cover paste key timing, late results from cancelled tasks, failed starts, late microphone
 * answers, and dictation into a search field, whose text goes to a handler instead of the
 * pasteboard.
 */
#include "FakeDesktop.h"
#include "FakePasteboard.h"
#include "FakeRandom.h"
#include "FakeScheduler.h"
#include "FakeSpeech.h"
#include "TestPlatform.h"

#include "dictation/SpeechManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>

namespace {

// Logged each time a tap is installed, and it describes the fake engine's default input format.
const QString kFormatLine = QStringLiteral("SpeechManager: Installing Tap with Format: 2 ch, 48000 Hz, Float32, deinterleaved");

class SpeechTest : public testing::Test {
public:
    FakeAudioInput& engine() { return testenv::audioInput(); }
    FakeScheduler& time() { return testenv::scheduler(); }
    FakeSpeechRecognizer& recognizer() { return *testenv::speechRecognizers().recognizerForEnUs; }
    // SIZE_MAX selects the most recent task; tasks.at throws if no task has been created yet.
    FakeSpeechRecognizer::Task& task(size_t i = SIZE_MAX)
    {
        auto& tasks = recognizer().tasks;
        return *tasks.at(i == SIZE_MAX ? tasks.size() - 1 : i);
    }
    // Lines logged by what the call does.
    QStringList linesOf(const std::function<void()>& step)
    {
        // The log is cleared and pending scheduled work is run, so lines posted to the main thread
        // by the step are included.
        testenv::clearLog();
        step();
        time().runPending();
        return testenv::logLines();
    }
    QStringList pastes() const { return testenv::pasteboard().writes; }
    QStringList keys() const { return testenv::keyEvents().posted; }

    SpeechManager& speech()
    {
        // Constructed on first use, so construction-time lines and the start-up microphone request
        // follow whatever fakes the test set before.
        if (!speech_)
            speech_ = std::make_unique<SpeechManager>();
        return *speech_;
    }

private:
    std::unique_ptr<SpeechManager> speech_;
};

TEST_F(SpeechTest, ConstructionLines)
{
    EXPECT_EQ(linesOf([&] { speech(); }), QStringList({"SpeechManager: Initializing...", "SpeechManager: Init complete."}));
    EXPECT_TRUE(speech().isAuthorized());

    // With no en-US recognizer, construction still completes but logs the nil line. An undecided
    // microphone is asked about exactly once during construction.
    testenv::speechRecognizers().available = false;
    testenv::capture().audioAccess = platform::Capture::Authorization::notDetermined;
    QStringList lines = linesOf([] { SpeechManager withoutModel; });
    EXPECT_EQ(lines, QStringList({"SpeechManager: Initializing...", "SpeechManager: speechRecognizer is nil!",
                         "SpeechManager: Init complete."}));
    EXPECT_EQ(testenv::capture().requests.size(), 1u) << "an undecided microphone is asked about at start";

    // Passing true logs only the skip line.
    EXPECT_EQ(linesOf([&] { speech().checkAuthorization(true); }),
        QStringList({"SpeechManager: Skipping SFSpeechRecognizer Auth (Use Audio Auth instead)"}));
}

// Each case runs its steps on a fresh service and checks the lines of the
// last step and the state after it.
struct StateCase {
    const char* name;
    std::function<void(SpeechTest&, SpeechManager&)> before;
    std::function<void(SpeechManager&)> step;
    QStringList lines;
    bool recording;
    bool engineRunning;
};

class SpeechStateTest : public SpeechTest, public testing::WithParamInterface<StateCase> {};

void start(SpeechManager& s) { s.startRecording(); }
void stop(SpeechManager& s) { s.stopRecording(); }
void monitor(SpeechManager& s) { s.startMonitoring(); }

TEST_P(SpeechStateTest, LinesAndState)
{
    const StateCase& c = GetParam();
    speech();
    if (c.before)
        c.before(*this, speech());
    // Only the last step's lines are compared, and the state is checked after it.
    EXPECT_EQ(linesOf([&] { c.step(speech()); }), c.lines);
    EXPECT_EQ(speech().isRecording(), c.recording);
    EXPECT_EQ(engine().isRunning(), c.engineRunning);
    // A tap exists exactly while the engine runs, no second tap is ever refused, and any tap uses
    // 1024-frame buffers.
    EXPECT_EQ(engine().hasTap(), c.engineRunning) << "a tap is on the bus exactly while the engine runs";
    EXPECT_EQ(engine().refusedTaps, 0) << "never a second tap";
    if (engine().hasTap()) {
        EXPECT_EQ(engine().tapBufferSize, 1024);
    }
}

// Missing accessibility trust or authorization only logs a warning, and recording still starts.
// Recording over monitoring stops the monitor first, so one tap is reused. A stop while idle or
// after dictation logs nothing of its own. startMonitoring during recording changes nothing. An
// engine that stops by itself ends the recording.
INSTANTIATE_TEST_SUITE_P(Speech, SpeechStateTest,
    testing::Values(
        StateCase{"DictationStarts", {}, start,
            {"SpeechManager: startRecording called", kFormatLine, "SpeechManager: Recording Started"}, true, true},
        StateCase{"UntrustedAndUnauthorisedStartGoesOn",
            [](SpeechTest&, SpeechManager& s) {
                testenv::accessibility().trusted = false;
                s.setIsAuthorized(false);
            },
            start,
            {"SpeechManager: startRecording called", "SpeechManager: Auth unknown, proceeding optimistically...",
                "SpeechManager: WARNING: Accessibility Permissions Missing! Dictation will not paste.", kFormatLine,
                "SpeechManager: Recording Started"},
            true, true},
        StateCase{"SecondStartIsIgnored", [](SpeechTest&, SpeechManager& s) { s.startRecording(); }, start,
            {"SpeechManager: startRecording called", "SpeechManager: Already recording. Ignoring."}, true, true},
        StateCase{"DictationReplacesMonitoring", [](SpeechTest&, SpeechManager& s) { s.startMonitoring(); }, start,
            {"SpeechManager: startRecording called", "SpeechManager: Stopping Monitoring to start Recording...",
                "SpeechManager: Monitor Stopped", kFormatLine, "SpeechManager: Recording Started"},
            true, true},
        StateCase{"EngineDoesNotStart",
            [](SpeechTest& t, SpeechManager&) { t.engine().startError = QStringLiteral("No audio input device"); }, start,
            {"SpeechManager: startRecording called", kFormatLine,
                "SpeechManager: AudioEngine start failed: No audio input device"},
            false, false},
        StateCase{"StopInIdleSaysNothing", {}, stop, {}, false, false},
        StateCase{"StopEndsDictation", [](SpeechTest&, SpeechManager& s) { s.startRecording(); }, stop, {}, false, false},
        StateCase{"MonitoringStarts", {}, monitor,
            {"SpeechManager: Starting Monitoring...", "SpeechManager: Monitoring Started"}, false, true},
        StateCase{"MonitoringWhileRunningDoesNothing", [](SpeechTest&, SpeechManager& s) { s.startRecording(); }, monitor, {},
            true, true},
        StateCase{"MonitoringStops", [](SpeechTest&, SpeechManager& s) { s.startMonitoring(); }, stop,
            {"SpeechManager: Monitor Stopped"}, false, false},
        StateCase{"MonitoringDenied",
            [](SpeechTest&, SpeechManager&) { testenv::capture().audioAccess = platform::Capture::Authorization::denied; },
            monitor, {"SpeechManager: Mic Access Denied"}, false, false},
        StateCase{"MonitoringDoesNotStart",
            [](SpeechTest& t, SpeechManager&) { t.engine().startError = QStringLiteral("No audio input device"); }, monitor,
            {"SpeechManager: Starting Monitoring...", "SpeechManager: Monitoring start failed: No audio input device"}, false,
            false},
        StateCase{"DeviceLostWhileRecording", [](SpeechTest&, SpeechManager& s) { s.startRecording(); },
            [](SpeechManager&) { testenv::audioInput().stopByItself(QStringLiteral("The audio input device failed")); },
            {"SpeechManager: AudioEngine stopped: The audio input device failed"}, false, false}),
    [](const testing::TestParamInfo<StateCase>& info) { return std::string(info.param.name); });

// What one dictation delivers, and what gets pasted.
struct ResultCase {
    const char* name;
    std::function<void(FakeSpeechRecognizer::Task&, SpeechManager&)> deliver;
    QStringList lines;
    QStringList pastes;
};

class SpeechResultTest : public SpeechTest, public testing::WithParamInterface<ResultCase> {};

TEST_P(SpeechResultTest, LinesAndPaste)
{
    speech().startRecording();
    // Each case feeds the newest recognition task and may release Fn in between.
    EXPECT_EQ(linesOf([&] { GetParam().deliver(task(), speech()); }), GetParam().lines);
    EXPECT_FALSE(speech().isRecording());
    EXPECT_FALSE(engine().isRunning());
    EXPECT_FALSE(engine().hasTap());
    EXPECT_EQ(pastes(), GetParam().pastes);
    // One second lets every queued paste chord finish; each paste produces four key events.
    time().advance(1);
    EXPECT_EQ(keys().size(), pastes().size() * 4);
    // A second release after the result finds nothing to stop and logs nothing.
    EXPECT_EQ(linesOf([&] { speech().stopRecording(); }), QStringList()) << "a later release finds nothing running";
}

// A final result is logged with the same Partial Result line as a running one. Only the first
// final pastes, a final that arrives while Fn is still held pastes at once and ends recording, and
// an empty final or an error pastes nothing.
INSTANTIATE_TEST_SUITE_P(Speech, SpeechResultTest,
    testing::Values(
        ResultCase{"PartialsThenFinalPasteOnce",
            [](FakeSpeechRecognizer::Task& t, SpeechManager& s) {
                t.result("hello", false);
                t.result("hello world", false);
                s.stopRecording();
                t.result("hello world", true);
            },
            {"SpeechManager: Partial Result: 'hello'", "SpeechManager: Partial Result: 'hello world'",
                "SpeechManager: Partial Result: 'hello world'", "SpeechManager: Attempting to PASTE text: 'hello world'"},
            {"text:hello world "}},
        ResultCase{"FinalWhileFnHeldPastesAtOnce",
            [](FakeSpeechRecognizer::Task& t, SpeechManager&) { t.result("on my own", true); },
            {"SpeechManager: Partial Result: 'on my own'", "SpeechManager: Attempting to PASTE text: 'on my own'"},
            {"text:on my own "}},
        ResultCase{"TwoFinalsPasteOnce",
            [](FakeSpeechRecognizer::Task& t, SpeechManager&) {
                t.result("one", true);
                t.result("one", true);
            },
            {"SpeechManager: Partial Result: 'one'", "SpeechManager: Attempting to PASTE text: 'one'",
                "SpeechManager: Partial Result: 'one'"},
            {"text:one "}},
        ResultCase{"ReleaseBeforeSpeechPastesNothing",
            [](FakeSpeechRecognizer::Task& t, SpeechManager& s) {
                s.stopRecording();
                t.result("", true);
            },
            {"SpeechManager: Partial Result: ''"}, {}},
        ResultCase{"ErrorPastesNothing",
            [](FakeSpeechRecognizer::Task& t, SpeechManager& s) {
                t.result("almost", false);
                s.stopRecording();
                t.error("The decoder failed on the audio");
            },
            {"SpeechManager: Partial Result: 'almost'", "SpeechManager: Recognition Error: The decoder failed on the audio"},
            {}}),
    [](const testing::TestParamInfo<ResultCase>& info) { return std::string(info.param.name); });

TEST_F(SpeechTest, DictationFeedsTheRequestAndMetersTheLevel)
{
    speech().startRecording();
    // The request is kept so its audio can be taken after recording stops.
    auto request = task().request;
    EXPECT_TRUE(request->shouldReportPartialResults);
    EXPECT_TRUE(request->addsPunctuation);
    // 4800 frames at constant 0.1 is -20 dB, which maps to a level of 0.6.
    engine().deliver(engine().constant(0.1f, 4800));
    // The level is posted to the scheduler and changes only once pending work runs.
    EXPECT_EQ(speech().audioLevel(), 0) << "published on the main thread";
    time().runPending();
    EXPECT_NEAR(speech().audioLevel(), 0.6, 1e-5);
    const auto taken = request->take();
    // 4800 frames at 48 kHz are 0.1 s; at 16 kHz mono that is 1600 samples, allowed a tolerance of
    // 60.
    EXPECT_NEAR(double(taken.samples.size()), 1600, 60) << "48 kHz stereo comes out as 16 kHz mono";
    EXPECT_FALSE(taken.ended);

    speech().stopRecording();
    // Releasing Fn marks the request's audio as ended, while the meter keeps its last value.
    EXPECT_TRUE(request->take().ended) << "the release ends the request's audio";
    EXPECT_NEAR(speech().audioLevel(), 0.6, 1e-5) << "the level keeps its last value";
}

// Each dictation buffer draws from 0 to 50 and logs its level on a 0; the
// draws come from the test, so which buffers log is known.
TEST_F(SpeechTest, OnlyTheDictationTapLogsTheBuffersThatDrawZeroOfFiftyOne)
{
    // Each value becomes one 1024-frame buffer, and the lines are collected after pending
    // main-thread work has run.
    const auto deliver = [&](std::initializer_list<float> values) {
        testenv::clearLog();
        for (const float value : values)
            engine().deliver(engine().constant(value, 1024));
        time().runPending();
        return testenv::logLines();
    };
    speech().startMonitoring();
    // While only monitoring, no draw is taken at all, so bounds stays empty.
    testenv::random().draws = {0, 0, 0};
    EXPECT_EQ(deliver({0.1f, 0, 1}), QStringList()) << "metering alone logs no buffer";
    EXPECT_EQ(testenv::random().bounds, QList<quint32>()) << "and draws nothing";

    speech().startRecording();
    // The draws 50, 0, 50, 0 make the second and fourth buffers log, and their values 0 and 1 give
    // levels 0.0 and 1.0.
    testenv::random().draws = {50, 0, 50, 0};
    EXPECT_EQ(deliver({0.1f, 0, 0.1f, 1}),
        QStringList({"SpeechManager: Buffer Received. Level: 0.0", "SpeechManager: Buffer Received. Level: 1.0"}));
    EXPECT_EQ(testenv::random().bounds, QList<quint32>(4, 51)) << "one draw from 0 to 50 per buffer";
}

TEST_F(SpeechTest, PasteWritesTextAndSpaceThenControlVWithPauses)
{
    speech().startRecording();
    speech().stopRecording();
    task().result("paste me", true);
    time().runPending();
    EXPECT_EQ(pastes(), QStringList({"text:paste me "}));
    EXPECT_EQ(testenv::pasteboard().string(), "paste me ") << "and it stays there";
    // The advances add up to 0.049, 0.05, 0.1, 0.15, 0.199 and 0.2 s: Control goes down at 50 ms,
    // v at 100 ms, v comes up at 150 ms and Control at 200 ms.
    const QList<std::pair<double, QStringList>> steps = {
        {0.049, {}},
        {0.001, {"control down"}},
        {0.05, {"control down", "v down"}},
        {0.05, {"control down", "v down", "v up"}},
        {0.049, {"control down", "v down", "v up"}},
        {0.001, {"control down", "v down", "v up", "control up"}},
    };
    for (const auto& [advance, expected] : steps) {
        time().advance(advance);
        EXPECT_EQ(keys(), expected);
    }
}

TEST_F(SpeechTest, WithoutKeystrokesTheStartWarningIsTheOnlyLine)
{
    // With neither trust nor the ability to post keys, the text is still put on the pasteboard,
    // but no keys are sent and no further line is logged.
    testenv::accessibility().trusted = false;
    testenv::keyEvents().canPost = false;
    speech().startRecording();
    speech().stopRecording();
    const QStringList lines = linesOf([&] {
        task().result("no keys", true);
        time().advance(1);
    });
    EXPECT_EQ(lines, QStringList({"SpeechManager: Partial Result: 'no keys'", "SpeechManager: Attempting to PASTE text: 'no keys'"}));
    EXPECT_TRUE(keys().isEmpty());
}

TEST_F(SpeechTest, LateWordsOfAnEarlierDictationAreDropped)
{
    speech().startRecording();
    speech().stopRecording();
    // A reference to the first task, which must outlive the start of the second dictation.
    auto& first = task();
    speech().startRecording();
    EXPECT_TRUE(first.cancelled) << "a new dictation cancels the pending one";
    ASSERT_EQ(recognizer().tasks.size(), 2u);

    // Words already on their way when the first task was cancelled.
    first.result("old words", false);
    first.result("old words", true);
    first.error("Recognition was cancelled");
    time().runPending();
    EXPECT_TRUE(speech().isRecording()) << "the new dictation goes on";
    EXPECT_TRUE(engine().isRunning());
    EXPECT_EQ(speech().recognizedText(), "");
    EXPECT_TRUE(pastes().isEmpty());

    task().result("new words", false);
    speech().stopRecording();
    // Only the current task's final is pasted.
    task().result("new words", true);
    time().runPending();
    EXPECT_EQ(pastes(), QStringList({"text:new words "}));
}

TEST_F(SpeechTest, LateResultLeavesMeteringThatStartedMeanwhileRunning)
{
    speech().startRecording();
    speech().stopRecording();
    // Monitoring starts between the release and the final result, and the result's cleanup must
    // not stop the engine it now uses.
    speech().startMonitoring();
    task().result("finished", true);
    time().runPending();
    EXPECT_TRUE(engine().isRunning()) << "the mirror pane still meters";
    EXPECT_TRUE(engine().hasTap());
    EXPECT_EQ(pastes(), QStringList({"text:finished "}));
    // The stop then ends only the monitoring.
    EXPECT_EQ(linesOf([&] { speech().stopRecording(); }), QStringList({"SpeechManager: Monitor Stopped"}));
}

TEST_F(SpeechTest, FailedStartsLeaveNothingBehind)
{
    engine().startError = QStringLiteral("No audio input device");
    speech().startRecording();
    EXPECT_FALSE(engine().hasTap());
    // A failed start cancels the recognition task it created and leaves no tap behind; a later
    // monitoring start fails the same way.
    EXPECT_TRUE(task().cancelled);
    speech().startMonitoring();
    EXPECT_FALSE(engine().hasTap());

    engine().startError.reset();
    // With the device back, the next start has no monitor to stop and installs a single tap.
    EXPECT_EQ(linesOf([&] { speech().startRecording(); }),
        QStringList({"SpeechManager: startRecording called", kFormatLine, "SpeechManager: Recording Started"}))
        << "no monitoring left to stop";
    EXPECT_EQ(engine().refusedTaps, 0);
    engine().deliver(engine().constant(0.5f));
    // Audio reaching the newest request shows the only tap belongs to dictation.
    EXPECT_FALSE(task().request->take().samples.empty()) << "the one tap is the dictation's";
}

TEST_F(SpeechTest, LateMicrophoneAnswerStartsMeteringOnlyWhileWanted)
{
    testenv::capture().audioAccess = platform::Capture::Authorization::notDetermined;
    speech();
    // Answers the request made during construction.
    testenv::capture().answer(true); // the question asked at start
    speech().startMonitoring();
    // stopRecording also ends monitoring, so the later grant finds nothing wanted and logs
    // nothing.
    speech().stopRecording(); // the pane closes before the user answers
    testenv::capture().audioAccess = platform::Capture::Authorization::authorized;
    EXPECT_EQ(linesOf([&] { testenv::capture().answer(true); }), QStringList());
    EXPECT_FALSE(engine().isRunning()) << "the microphone stays closed";

    testenv::capture().audioAccess = platform::Capture::Authorization::notDetermined;
    speech().startMonitoring();
    testenv::capture().audioAccess = platform::Capture::Authorization::authorized;
    // If monitoring is still wanted when access is granted, it starts then.
    EXPECT_EQ(linesOf([&] { testenv::capture().answer(true); }),
        QStringList({"SpeechManager: Starting Monitoring...", "SpeechManager: Monitoring Started"}));
    EXPECT_TRUE(engine().isRunning());
}

struct LevelCase {
    const char* name;
    std::function<platform::AudioBuffer()> buffer;
    float level;
};

// 48 kHz mono, with frameLength equal to the sample count.
platform::AudioBuffer mono(std::vector<float> samples)
{
    platform::AudioBuffer b;
    b.format = {48000, 1};
    b.frameLength = int(samples.size());
    b.floatChannelData = std::move(samples);
    return b;
}

platform::AudioBuffer constantMono(float value, int frames = 1024)
{
    return mono(std::vector<float>(size_t(frames), value));
}

// 4800 samples at 48 kHz hold exactly 100 cycles of 1 kHz, so the RMS is amplitude/√2.
platform::AudioBuffer sine(float amplitude)
{
    std::vector<float> s(4800);
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = amplitude * float(std::sin(2 * std::numbers::pi * 1000.0 * double(i) / 48000.0));
    return mono(std::move(s));
}

class SpeechLevelTest : public testing::TestWithParam<LevelCase> {};

TEST_P(SpeechLevelTest, Level)
{
    EXPECT_NEAR(SpeechManager::level(GetParam().buffer()), GetParam().level, 1e-4);
}

// The expected levels fit (20·log10(RMS) + 50) / 50, floored at 0 but not capped at 1. For
// example, 0.01 is -40 dB and gives 0.2, a full-scale sine has RMS 0.7071 (-3.01 dB) and gives
// 0.9398, and amplitude 2 (+6.02 dB) gives 1.1204. Anything at or below -50 dB gives 0.
INSTANTIATE_TEST_SUITE_P(Speech, SpeechLevelTest,
    testing::Values(LevelCase{"Silence", [] { return constantMono(0); }, 0},
        LevelCase{"Minus50dB", [] { return constantMono(std::pow(10.0f, -50.0f / 20)); }, 0},
        LevelCase{"Minus40dB", [] { return constantMono(0.01f); }, 0.2f},
        LevelCase{"Minus25dB", [] { return constantMono(std::pow(10.0f, -25.0f / 20)); }, 0.5f},
        LevelCase{"FullScaleSine", [] { return sine(1); }, 0.9398f},
        LevelCase{"FullScaleSquare", [] { return constantMono(-1); }, 1},
        LevelCase{"AmplitudeTwo", [] { return constantMono(2); }, 1.1204f},
        LevelCase{"ChannelZeroOnly",
            [] {
                // The data is resized to two 1024-sample channels stored one after the other, with
                // channel one all 1.0. A result of 0.2 shows that only channel zero is measured.
                platform::AudioBuffer b = constantMono(0.01f);
                b.format.channelCount = 2;
                b.floatChannelData.resize(2048, 1.0f);
                return b;
            },
            0.2f},
        LevelCase{"NoFloatData",
            [] {
                // No samples at all, like zero frames and NaN or infinite values, yields 0.
                platform::AudioBuffer b = constantMono(0.5f);
                b.floatChannelData.clear();
                return b;
            },
            0},
        LevelCase{"NoFrames", [] { return mono({}); }, 0},
        LevelCase{"NaNSamples", [] { return constantMono(std::nanf("")); }, 0},
        LevelCase{"InfiniteSamples", [] { return constantMono(INFINITY); }, 0}),
    [](const testing::TestParamInfo<LevelCase>& info) { return std::string(info.param.name); });

} // namespace

// Dictation into the search field: the text goes to the field's handler,
// never to the pasteboard.
class FieldDictationTest : public SpeechTest {
protected:
    using Event = SpeechManager::FieldEvent;
    // Records each handler call as kind:text; the empty-text calls below show up as finished: or
    // failed:.
    SpeechManager::FieldHandler recorder()
    {
        return [this](Event event, const QString& text) {
            const char* kind = event == Event::running ? "running" : event == Event::finished ? "finished" : "failed";
            heard << QString::fromLatin1(kind) + QLatin1Char(':') + text;
        };
    }
    // Buffers of the engine's format (1024 frames at 48 kHz) at one sample value.
    void sound(int buffers, float value)
    {
        // Pending work runs after the buffers, so level updates and the silence timer are applied.
        for (int i = 0; i < buffers; ++i)
            engine().deliver(engine().constant(value));
        time().runPending();
    }
    // True only while field dictation is active and the engine runs with its tap installed.
    bool listening() { return speech().isDictatingIntoField() && engine().isRunning() && engine().hasTap(); }

    QStringList heard;
    static constexpr float voice = 0.1f;  // -20 dB
    static constexpr float room = 0.005f; // -46 dB: quieter than speech, not digital silence
};

TEST_F(FieldDictationTest, RunningTextThenTheFinalGoToTheFieldAndNothingIsPasted)
{
    speech();
    // startFieldDictation returns true and logs two lines when it can listen.
    EXPECT_EQ(linesOf([&] { EXPECT_TRUE(speech().startFieldDictation(recorder())); }),
        QStringList({"SpeechManager: Starting dictation into the search field", "SpeechManager: Dictating into the search field"}));
    EXPECT_TRUE(listening());
    EXPECT_FALSE(speech().isRecording()) << "push-to-talk's overlay stays away";
    sound(10, voice);
    EXPECT_TRUE(task().request->hasAudio()) << "the microphone feeds the recogniser";
    EXPECT_GT(speech().audioLevel(), 0.5f);
    task().result("hello", false);
    time().runPending();
    EXPECT_EQ(heard, QStringList({"running:hello"}));

    speech().finishFieldDictation();
    EXPECT_FALSE(speech().isDictatingIntoField());
    EXPECT_FALSE(engine().isRunning());
    EXPECT_FALSE(engine().hasTap());
    // Ending the audio is what prompts the recognizer's final result.
    EXPECT_TRUE(task().request->take().ended) << "the audio ends, so the final result comes";
    task().result("hello world", true);
    // A repeated final reaches the handler only once.
    task().result("hello world", true);
    time().advance(1);
    EXPECT_EQ(heard, QStringList({"running:hello", "finished:hello world"})) << "one final";
    EXPECT_TRUE(testenv::logged("SpeechManager: Dictated into the search field: 'hello world'"));
    EXPECT_TRUE(pastes().isEmpty());
    EXPECT_TRUE(keys().isEmpty());
}

TEST_F(FieldDictationTest, TwoSecondsOfSilenceEndTheListening)
{
    // 2 s of 1024-frame buffers at 48 kHz: the 94th quiet buffer in a row.
    speech().startFieldDictation(recorder());
    // 2 s is 96000 frames, or 93.75 buffers of 1024, so the 94th consecutive quiet buffer crosses
    // it. A level of -46 dB counts as quiet, and one voiced buffer restarts the count.
    sound(20, voice);
    sound(93, room);
    EXPECT_TRUE(listening()) << "a pause shorter than two seconds";
    sound(1, voice);
    sound(93, 0);
    EXPECT_TRUE(listening()) << "the voice started the count again";
    EXPECT_EQ(linesOf([&] { sound(1, 0); }), QStringList({"SpeechManager: Two seconds of silence end the dictation into the search field",
                                                 "SpeechManager: Ending dictation into the search field"}));
    EXPECT_FALSE(speech().isDictatingIntoField());
    EXPECT_FALSE(engine().isRunning());
    EXPECT_TRUE(task().request->take().ended);

    // Silence from the click on ends it too.
    speech().startFieldDictation(recorder());
    // 94 silent buffers right after the start end it as well.
    sound(94, 0);
    EXPECT_FALSE(speech().isDictatingIntoField());
}

TEST_F(FieldDictationTest, StartsThatCannotListenSayWhyAndLeaveNothingBehind)
{
    const struct {
        const char* name;
        std::function<void(FieldDictationTest&)> platform;
        std::function<void(SpeechManager&)> service;
        QString line;
    } cases[] = {
        {"no model", [](FieldDictationTest&) { testenv::speechRecognizers().available = false; }, {},
            "SpeechManager: Cannot dictate into the search field: there is no en-US speech model"},
        {"no microphone", [](FieldDictationTest& t) { t.engine().startError = QStringLiteral("No audio input device"); }, {},
            "SpeechManager: Cannot dictate into the search field: No audio input device"},
        {"Fn held", {}, [](SpeechManager& s) { s.startRecording(); }, "SpeechManager: Already recording. Ignoring."},
    };
    for (const auto& c : cases) {
        // Fresh fakes for each case; a local SpeechManager replaces the fixture's one.
        testenv::installFakes();
        heard.clear();
        if (c.platform)
            c.platform(*this);
        SpeechManager speech;
        if (c.service)
            c.service(speech);
        // In the Fn case the engine is already running for push-to-talk, and the refused start
        // must leave it running.
        const bool wasRunning = engine().isRunning();
        testenv::clearLog();
        EXPECT_FALSE(speech.startFieldDictation(recorder())) << c.name;
        EXPECT_EQ(testenv::logLines(), QStringList({"SpeechManager: Starting dictation into the search field", c.line}))
            << c.name;
        EXPECT_FALSE(speech.isDictatingIntoField()) << c.name;
        EXPECT_EQ(engine().isRunning(), wasRunning) << c.name;
        EXPECT_EQ(engine().refusedTaps, 0) << c.name;
        // Three seconds pass with no handler call, so a refused start queues nothing.
        time().advance(3);
        EXPECT_TRUE(heard.isEmpty()) << c.name;
    }
}

TEST_F(FieldDictationTest, FailuresEndItWithoutText)
{
    speech().startFieldDictation(recorder());
    sound(5, voice);
    task().result("almost", false);
    // An error reports failed with empty text and stops listening.
    task().error("The decoder failed on the audio");
    time().runPending();
    EXPECT_EQ(heard, QStringList({"running:almost", "failed:"}));
    EXPECT_FALSE(listening());
    EXPECT_FALSE(engine().hasTap());

    // The microphone goes away: what was heard (here nothing) comes as the final text.
    heard.clear();
    speech().startFieldDictation(recorder());
    // When the engine stops by itself, field dictation ends, its audio is ended, and whatever
    // final arrives is reported as finished.
    engine().stopByItself(QStringLiteral("No audio input device"));
    EXPECT_TRUE(testenv::logged("SpeechManager: AudioEngine stopped: No audio input device"));
    EXPECT_FALSE(speech().isDictatingIntoField());
    EXPECT_TRUE(task().request->take().ended);
    task().result("", true);
    time().runPending();
    EXPECT_EQ(heard, QStringList({"finished:"}));
    EXPECT_TRUE(pastes().isEmpty());
}

TEST_F(FieldDictationTest, FnAndCancelTakeTheMicrophoneAndNothingMoreReachesTheField)
{
    speech().startFieldDictation(recorder());
    task().result("hello", false);
    time().runPending();
    auto& fieldTask = task();
    // Push-to-talk takes the microphone: the field task is cancelled, and its late final reaches
    // neither the handler nor the pasteboard.
    EXPECT_EQ(linesOf([&] { speech().startRecording(); }),
        QStringList({"SpeechManager: startRecording called",
            "SpeechManager: Stopping dictation into the search field to start Recording...", kFormatLine,
            "SpeechManager: Recording Started"}));
    EXPECT_TRUE(fieldTask.cancelled);
    EXPECT_TRUE(speech().isRecording());
    EXPECT_FALSE(speech().isDictatingIntoField());
    fieldTask.result("hello there", true);
    time().advance(1);
    EXPECT_EQ(heard, QStringList({"running:hello"}));
    EXPECT_TRUE(pastes().isEmpty()) << "the field's words are not pasted by the push-to-talk that followed";
    // Ends the push-to-talk with an empty final, so nothing is pasted before the next case.
    speech().stopRecording();
    task().result("", true);
    time().runPending();

    heard.clear();
    speech().startFieldDictation(recorder());
    // Cancelling logs one line, stops the engine and cancels the task, and a late final is
    // dropped; a second cancel logs nothing.
    EXPECT_EQ(linesOf([&] { speech().cancelFieldDictation(); }),
        QStringList({"SpeechManager: Dictation into the search field cancelled"}));
    EXPECT_FALSE(engine().isRunning());
    EXPECT_TRUE(task().cancelled);
    task().result("late", true);
    time().advance(1);
    EXPECT_TRUE(heard.isEmpty());
    EXPECT_EQ(linesOf([&] { speech().cancelFieldDictation(); }), QStringList()) << "nothing left to cancel";
}
