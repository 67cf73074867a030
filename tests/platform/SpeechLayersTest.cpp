#include "PrivateSoundServer.h"
#include "SpokenAudio.h"
#include "TestDisplay.h"
#include "TestPlatform.h"

#include "platform/PocketsphinxRecognizer.h"
#include "platform/QtAudioInput.h"
#include "platform/QtScheduler.h"
#include "platform/WorkerThread.h"
#include "platform/XTestKeyEvents.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <future>

#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace {

using platform::PocketsphinxRecognizer;

struct Heard {
    QStringList partials;
    std::optional<QString> final_;
    std::optional<QString> error;
};

platform::SpeechRecognitionHandler recordInto(Heard& heard)
{
    return [&heard](const std::optional<platform::SpeechRecognitionResult>& result, const std::optional<QString>& error) {
        if (result && result->isFinal)
            heard.final_ = result->formattedString;
        else if (result)
            heard.partials << result->formattedString;
        if (error)
            heard.error = error;
    };
}

bool modelInstalled()
{
    return QFile::exists(PocketsphinxRecognizer::defaultModelFolder() + QStringLiteral("/en-us.lm.bin"));
}

TEST(PocketsphinxRecognizer, AModelWithAFileMissingGivesNoRecognizer)
{
    const auto scheduler = std::make_shared<platform::QtScheduler>();
    EXPECT_FALSE(PocketsphinxRecognizer::open(QStringLiteral("/nonexistent/model"), scheduler));
    EXPECT_TRUE(testenv::logged(
        QStringLiteral("SpeechRecognizer: No en-US model: /nonexistent/model/en-us/mdef is missing or unreadable")));

    // Every file but the language model.
    const QString partial = testenv::makeTempDir(QStringLiteral("model"));
    QDir().mkpath(partial + QStringLiteral("/en-us"));
    for (const QString& file : PocketsphinxRecognizer::modelFiles()) {
        if (file != QLatin1String("en-us.lm.bin"))
            QFile(partial + QLatin1Char('/') + file).open(QIODevice::WriteOnly);
    }
    EXPECT_FALSE(PocketsphinxRecognizer::open(partial, scheduler));
    EXPECT_TRUE(testenv::logged(QStringLiteral("SpeechRecognizer: No en-US model: ") + partial
        + QStringLiteral("/en-us.lm.bin is missing or unreadable")));

    platform::PocketsphinxRecognizers recognizers(scheduler);
    EXPECT_FALSE(recognizers.recognizer(QStringLiteral("de-DE"))) << "only US English";
}

TEST(PocketsphinxRecognizer, GoesAtOnceWhileItsModelStillLoadsAndTheLoadEndsAlone)
{
    // Only the files' presence is checked before the load, which the test holds.
    const QString folder = testenv::makeTempDir(QStringLiteral("model"));
    QDir().mkpath(folder + QStringLiteral("/en-us"));
    for (const QString& file : PocketsphinxRecognizer::modelFiles())
        QFile(folder + QLatin1Char('/') + file).open(QIODevice::WriteOnly);
    struct Load {
        std::promise<void> started;
        std::promise<void> release;
        std::shared_future<void> released = release.get_future().share();
        std::atomic<bool> ended{false};
        std::promise<void> done;
    };
    auto load = std::make_shared<Load>();
    auto startedFuture = load->started.get_future();
    auto doneFuture = load->done.get_future();
    auto recognizer = PocketsphinxRecognizer::open(folder, std::make_shared<platform::QtScheduler>(), [load](const QString&) {
        load->started.set_value();
        // Bounded only so that a recognizer that waits for the load fails the test instead of hanging it.
        load->released.wait_for(std::chrono::seconds(20));
        load->ended = true;
        load->done.set_value();
        return std::shared_ptr<PocketsphinxRecognizer::Decoder>();
    });
    ASSERT_TRUE(recognizer);
    recognizer->prepare();
    startedFuture.wait();

    recognizer.reset();
    EXPECT_FALSE(load->ended) << "the end waited for the model";
    EXPECT_TRUE(testenv::logged(QStringLiteral("SpeechRecognizer: The en-US model is still loading; it is left to end on its own")));
    EXPECT_TRUE(platform::workersLeftRunning()) << "the process ends without the exit handlers that would meet it";

    load->release.set_value();
    doneFuture.wait();
}

// The model loads only when a dictation needs it: not for a recogniser at
// rest, nor for a dictation that ends before any audio came. The first
// dictation's audio waits while it loads, and every word of it is heard.
TEST(PocketsphinxRecognizer, TheModelLoadsWithTheFirstAudioAndLosesNoWordOfIt)
{
    if (!modelInstalled())
        GTEST_SKIP() << "the en-US model is not installed (Debian package pocketsphinx-en-us)";
    QString why;
    const auto clip = testenv::speak(QStringLiteral("hello world"), &why);
    ASSERT_TRUE(clip) << why.toStdString();
    struct Load {
        std::atomic<int> calls{0};
        std::atomic<bool> audioSent{false};
        std::atomic<bool> audioSentAtLoad{false};
        std::promise<void> release;
        std::shared_future<void> released = release.get_future().share();
    };
    auto load = std::make_shared<Load>();
    const auto scheduler = std::make_shared<platform::QtScheduler>();
    const auto recognizer = PocketsphinxRecognizer::open(PocketsphinxRecognizer::defaultModelFolder(), scheduler,
        [load](const QString& folder) {
            ++load->calls;
            load->audioSentAtLoad = load->audioSent.load();
            load->released.wait_for(std::chrono::seconds(60));
            return PocketsphinxRecognizer::loadModel(folder);
        });
    ASSERT_TRUE(recognizer);

    Heard released;
    auto empty = std::make_shared<platform::SpeechAudioBufferRecognitionRequest>();
    const auto emptyTask = recognizer->recognitionTask(empty, recordInto(released));
    QTest::qWait(50);
    empty->endAudio(); // Fn let go before the microphone delivered anything
    ASSERT_TRUE(QTest::qWaitFor([&] { return released.final_ || released.error; }, 10000)) << "no model to wait for";
    EXPECT_EQ(released.final_, QString());
    EXPECT_EQ(load->calls, 0);

    Heard heard;
    auto request = std::make_shared<platform::SpeechAudioBufferRecognitionRequest>();
    request->shouldReportPartialResults = true;
    const auto task = recognizer->recognitionTask(request, recordInto(heard));
    QTest::qWait(50);
    EXPECT_EQ(load->calls, 0) << "a dictation without audio yet loads nothing";
    load->audioSent = true;
    const auto padding = testenv::tapBuffers(testenv::silence(0.3, clip->sampleRate), 2);
    const auto spoken = testenv::tapBuffers(*clip, 2);
    for (const auto* part : {&spoken, &padding}) {
        for (const auto& buffer : *part)
            request->append(buffer);
    }
    request->endAudio();
    ASSERT_TRUE(QTest::qWaitFor([&] { return load->calls > 0; }, 10000));
    EXPECT_TRUE(load->audioSentAtLoad);
    QTest::qWait(50);
    EXPECT_FALSE(heard.final_ || heard.error) << "nothing comes while the model loads";
    load->release.set_value();
    ASSERT_TRUE(QTest::qWaitFor([&] { return heard.final_ || heard.error; }, 60000));
    EXPECT_FALSE(heard.error) << heard.error.value_or(QString()).toStdString();
    const QString text = heard.final_.value_or(QString());
    EXPECT_TRUE(text.startsWith(QLatin1String("hello")) && text.contains(QLatin1String("world"))) << text.toStdString();
    EXPECT_EQ(load->calls, 1);
}

// Where a keyboard's Fn can start a dictation at any moment, the recognisers
// made before and after that is known load their model at once.
TEST(PocketsphinxRecognizers, ExpectingDictationLoadsEveryRecognizerAtOnce)
{
    const QString folder = testenv::makeTempDir(QStringLiteral("model"));
    QDir().mkpath(folder + QStringLiteral("/en-us"));
    for (const QString& file : PocketsphinxRecognizer::modelFiles())
        QFile(folder + QLatin1Char('/') + file).open(QIODevice::WriteOnly);
    auto loads = std::make_shared<std::atomic<int>>(0);
    platform::PocketsphinxRecognizers recognizers(std::make_shared<platform::QtScheduler>(), folder, [loads](const QString&) {
        ++*loads;
        return std::shared_ptr<PocketsphinxRecognizer::Decoder>();
    });
    const auto before = recognizers.recognizer(QStringLiteral("en-US"));
    ASSERT_TRUE(before);
    QTest::qWait(50);
    EXPECT_EQ(*loads, 0) << "nothing loads at rest";
    recognizers.expectDictation();
    EXPECT_TRUE(QTest::qWaitFor([&] { return *loads == 1; }, 10000));
    const auto after = recognizers.recognizer(QStringLiteral("en-US"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return *loads == 2; }, 10000));
    const QString failed = QStringLiteral("SpeechRecognizer: The en-US model in ") + folder + QStringLiteral(" could not be loaded");
    EXPECT_TRUE(QTest::qWaitFor([&] { return testenv::logLines().count(failed) == 2; }, 10000));

    // A model that does not load fails each dictation with an error, not silence.
    Heard heard;
    auto request = std::make_shared<platform::SpeechAudioBufferRecognitionRequest>();
    const auto task = after->recognitionTask(request, recordInto(heard));
    for (const auto& buffer : testenv::tapBuffers(testenv::silence(0.2)))
        request->append(buffer);
    request->endAudio();
    ASSERT_TRUE(QTest::qWaitFor([&] { return heard.final_ || heard.error; }, 10000));
    EXPECT_EQ(heard.error, QStringLiteral("The speech model could not be loaded"));
}

// A spoken sentence, fed as 22 kHz stereo tap buffers while the recogniser
// still decodes an earlier dictation's silence: the earlier task is dropped
// unheard, the new one reports partial results and a final one with the words.
TEST(PocketsphinxRecognizer, RecognisesASpokenSentence)
{
    if (!modelInstalled())
        GTEST_SKIP() << "the en-US model is not installed (Debian package pocketsphinx-en-us)";
    QString why;
    const auto clip = testenv::speak(QStringLiteral("hello world"), &why);
    ASSERT_TRUE(clip) << why.toStdString();

    const auto scheduler = std::make_shared<platform::QtScheduler>();
    const auto recognizer = PocketsphinxRecognizer::open(PocketsphinxRecognizer::defaultModelFolder(), scheduler);
    ASSERT_TRUE(recognizer);

    Heard earlier;
    auto silentRequest = std::make_shared<platform::SpeechAudioBufferRecognitionRequest>();
    silentRequest->shouldReportPartialResults = true;
    const auto silentTask = recognizer->recognitionTask(silentRequest, recordInto(earlier));
    for (const auto& buffer : testenv::tapBuffers(testenv::silence(0.5)))
        silentRequest->append(buffer);

    Heard heard;
    auto request = std::make_shared<platform::SpeechAudioBufferRecognitionRequest>();
    request->shouldReportPartialResults = true;
    const auto task = recognizer->recognitionTask(request, recordInto(heard));
    const auto padding = testenv::tapBuffers(testenv::silence(0.3, clip->sampleRate), 2);
    const auto spoken = testenv::tapBuffers(*clip, 2);
    for (const auto* part : {&padding, &spoken, &padding}) {
        for (const auto& buffer : *part)
            request->append(buffer);
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return !heard.partials.isEmpty(); }, 60000)) << "partial results while the audio runs";
    request->endAudio();
    ASSERT_TRUE(QTest::qWaitFor([&] { return heard.final_ || heard.error; }, 60000));
    EXPECT_FALSE(heard.error) << heard.error.value_or(QString()).toStdString();
    const QString text = heard.final_.value_or(QString());
    EXPECT_TRUE(text.contains(QLatin1String("hello")) && text.contains(QLatin1String("world"))) << text.toStdString();
    EXPECT_FALSE(earlier.final_ || earlier.error) << "the replaced task reports nothing";
}

TEST(PocketsphinxRecognizer, SilenceEndsWithAnEmptyFinalResult)
{
    if (!modelInstalled())
        GTEST_SKIP() << "the en-US model is not installed (Debian package pocketsphinx-en-us)";
    const auto scheduler = std::make_shared<platform::QtScheduler>();
    const auto recognizer = PocketsphinxRecognizer::open(PocketsphinxRecognizer::defaultModelFolder(), scheduler);
    ASSERT_TRUE(recognizer);
    Heard heard;
    auto request = std::make_shared<platform::SpeechAudioBufferRecognitionRequest>();
    const auto task = recognizer->recognitionTask(request, recordInto(heard));
    request->endAudio(); // Fn let go at once
    ASSERT_TRUE(QTest::qWaitFor([&] { return heard.final_ || heard.error; }, 60000));
    EXPECT_EQ(heard.final_, QString());
    EXPECT_TRUE(heard.partials.isEmpty());
}

// A passage of about forty seconds fed faster than it is spoken: four
// sentences with a pause after each, then talk without a pause, made of
// single spoken words one straight after the other. The decoder cuts the
// first part at its pauses and the rest at a word boundary; no cut lands
// inside a word, and the text keeps the words from before and after the cuts.
TEST(PocketsphinxRecognizer, ALongPassageIsCutBetweenWordsAndKeepsItsWords)
{
    if (!modelInstalled())
        GTEST_SKIP() << "the en-US model is not installed (Debian package pocketsphinx-en-us)";
    const QStringList sentences = {QStringLiteral("hello world, this is a test of dictation"),
        QStringLiteral("the weather was cold and grey this morning"),
        QStringLiteral("we walked down to the store to buy some bread"),
        QStringLiteral("my brother found a new job at the library")};
    const QString talk = QStringLiteral(
        "after lunch the rain stopped and the sky began to clear so we walked down to the hardware store to buy seeds "
        "a new rake and two bags of soil the man behind the counter told us that the spring had come early this year "
        "he said that most people in the town were already working in their gardens and we thanked him and carried "
        "everything home before the next shower arrived");

    testenv::AudioClip passage{22050, {}};
    // Where each word or sentence is voiced, in seconds into the passage.
    std::vector<std::pair<double, double>> voiced;
    // A sentence keeps the voice's own silence around it; a word goes in
    // without any, straight after the one before.
    const auto appendSpoken = [&](const testenv::AudioClip& clip, bool trim) {
        size_t first = 0, last = clip.samples.size();
        const auto loud = [&](size_t i) { return std::abs(clip.samples[i]) > 0.01f; };
        while (first < last && !loud(first))
            ++first;
        while (last > first && !loud(last - 1))
            --last;
        const double at = passage.seconds() - (trim ? double(first) / clip.sampleRate : 0.0);
        voiced.emplace_back(at + double(first) / clip.sampleRate, at + double(last) / clip.sampleRate);
        passage.samples.insert(passage.samples.end(), clip.samples.begin() + long(trim ? first : 0),
            clip.samples.begin() + long(trim ? last : clip.samples.size()));
    };
    const auto appendSilence = [&](double seconds) {
        const auto pause = testenv::silence(seconds, passage.sampleRate);
        passage.samples.insert(passage.samples.end(), pause.samples.begin(), pause.samples.end());
    };
    for (const QString& sentence : sentences) {
        QString why;
        const auto clip = testenv::speak(sentence, &why);
        ASSERT_TRUE(clip) << why.toStdString();
        ASSERT_EQ(clip->sampleRate, passage.sampleRate);
        appendSpoken(*clip, false);
        appendSilence(0.8);
    }
    for (const QString& word : talk.split(QLatin1Char(' '))) {
        const auto clip = testenv::speak(word);
        ASSERT_TRUE(clip);
        appendSpoken(*clip, true);
    }
    appendSilence(0.5);
    ASSERT_GT(passage.seconds(), 38.0);

    const auto scheduler = std::make_shared<platform::QtScheduler>();
    const auto recognizer = PocketsphinxRecognizer::open(PocketsphinxRecognizer::defaultModelFolder(), scheduler);
    ASSERT_TRUE(recognizer);
    Heard heard;
    auto request = std::make_shared<platform::SpeechAudioBufferRecognitionRequest>();
    request->shouldReportPartialResults = true;
    const auto task = recognizer->recognitionTask(request, recordInto(heard));
    testenv::clearLog();
    for (const auto& buffer : testenv::tapBuffers(passage, 2))
        request->append(buffer);
    request->endAudio();
    ASSERT_TRUE(QTest::qWaitFor([&] { return heard.final_ || heard.error; }, 300000));
    EXPECT_FALSE(heard.error) << heard.error.value_or(QString()).toStdString();
    const QString text = heard.final_.value_or(QString());

    // "SpeechRecognizer: Utterance ended at a pause, 12.34 s into the dictation"
    QList<double> pauseCuts, wordCuts;
    for (const QString& line : testenv::logLines()) {
        const QString seconds = line.section(QLatin1Char(','), 1).section(QLatin1Char(' '), 1, 1);
        if (line.startsWith(QLatin1String("SpeechRecognizer: Utterance ended at a pause")))
            pauseCuts << seconds.toDouble();
        else if (line.startsWith(QLatin1String("SpeechRecognizer: Utterance ended at a word boundary")))
            wordCuts << seconds.toDouble();
    }
    EXPECT_FALSE(pauseCuts.isEmpty()) << "the pauses between the sentences end utterances";
    EXPECT_FALSE(wordCuts.isEmpty()) << "talk without a pause is cut too";
    for (const double cut : pauseCuts + wordCuts) {
        for (const auto& [start, end] : voiced) {
            // A word's edges may be cut by a frame or two of its quietest sound.
            EXPECT_FALSE(cut > start + 0.04 && cut < end - 0.04)
                << "a cut at " << cut << " s lies inside the word or sentence voiced from " << start << " s to " << end << " s";
        }
    }
    // Words the decoder hears in this passage also undivided, from before,
    // between and after the cuts.
    for (const char* word : {"hello", "world", "hardware", "working", "shower"})
        EXPECT_TRUE(text.contains(QLatin1String(word))) << word << " missing from: " << text.toStdString();
    ASSERT_FALSE(heard.partials.isEmpty());
    EXPECT_TRUE(heard.partials.last().startsWith(text.section(QLatin1Char(' '), 0, 1)))
        << "the running text keeps the finished utterances: " << heard.partials.last().toStdString();
}

// Without an audio server the engine reports the failure on its own, and a
// start followed at once by a stop leaves it stopped and silent.
TEST(QtAudioInput, StartsAndStopsWithoutWaitingForTheAudioServer)
{
    const auto scheduler = std::make_shared<platform::QtScheduler>();
    platform::QtAudioInput engine(scheduler);
    std::optional<QString> stopped;
    engine.setStopHandler([&](const QString& error) { stopped = error; });
    EXPECT_TRUE(engine.installTap(1024, [](const platform::AudioBuffer&) {}));
    EXPECT_FALSE(engine.installTap(1024, [](const platform::AudioBuffer&) {})) << "one tap on the bus";

    QElapsedTimer clock;
    clock.start();
    const auto error = engine.start();
    engine.stop();
    EXPECT_LT(clock.elapsed(), 50) << "the device is opened on the audio thread";
    EXPECT_FALSE(engine.isRunning());
    QTest::qWait(300);
    EXPECT_FALSE(stopped) << "a stopped run is no news";

    engine.removeTap();
    EXPECT_FALSE(engine.hasTap());
    const auto second = engine.start();
    if (!second)
        (void)QTest::qWaitFor([&] { return stopped.has_value(); }, 2000);
    // With a microphone the engine runs; without one it has said why.
    EXPECT_TRUE(engine.isRunning() || stopped || second) << "neither running nor failed";
    EXPECT_FALSE(engine.isRunning() && (stopped || second)) << "running and failed at once";
    engine.stop();
}

// The engine going while the microphone delivers, as at the end of the
// program during a dictation, ends quietly.
TEST(QtAudioInputDeathTest, GoingWhileTheMicrophoneRunsEndsCleanly)
{
    testenv::expectCleanEndWhileListening([](std::atomic<bool>& heard) {
        platform::QtAudioInput engine(std::make_shared<platform::QtScheduler>());
        engine.installTap(1024, [&](const platform::AudioBuffer&) { heard = true; });
        engine.prepare();
        (void)engine.start();
        (void)QTest::qWaitFor([&] { return heard.load(); }, 20000);
    });
}

// The paste chord reaches the X server: the keys are down between their
// down and up events.
TEST(XTestKeyEvents, PostsTheChordToTheDisplay)
{
    TestDisplay display;
    if (!display.isRunning())
        GTEST_SKIP() << "no X server could be started (Xvfb is missing)";
    Display* observer = XOpenDisplay(display.name().constData());
    ASSERT_TRUE(observer);
    // The server takes the posted events in its own time.
    const auto isDown = [observer](KeySym sym, bool expected = true) {
        const KeyCode code = XKeysymToKeycode(observer, sym);
        const bool reached = QTest::qWaitFor([&] {
            char keys[32];
            XQueryKeymap(observer, keys);
            return ((keys[code / 8] >> (code % 8) & 1) != 0) == expected;
        }, 1000);
        return reached ? expected : !expected;
    };
    platform::XTestKeyEvents events(display.name());
    using Key = platform::KeyEvents::Key;
    EXPECT_TRUE(events.post(Key::control, true));
    EXPECT_TRUE(events.post(Key::v, true));
    EXPECT_TRUE(isDown(XK_Control_L));
    EXPECT_TRUE(isDown(XK_v));
    EXPECT_TRUE(events.post(Key::v, false));
    EXPECT_TRUE(events.post(Key::control, false));
    EXPECT_FALSE(isDown(XK_v, false));
    EXPECT_FALSE(isDown(XK_Control_L, false));
    XCloseDisplay(observer);

    platform::XTestKeyEvents nowhere(QByteArrayLiteral(":9999"));
    EXPECT_FALSE(nowhere.post(Key::control, true)) << "no display, no keystroke";
}

} // namespace
