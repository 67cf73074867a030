#include "FakePasteboard.h"
#include "FakeSpeech.h"
#include "MainThreadStall.h"
#include "SpokenAudio.h"
#include "TestPlatform.h"

#include "dictation/SpeechManager.h"
#include "dictation/WaveformView.h"
#include "platform/Platform.h"
#include "platform/PocketsphinxRecognizer.h"
#include "platform/QtScheduler.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QTest>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include <time.h>

namespace {

const QString kSentence = QStringLiteral("hello world, this is a test of dictation");

const std::optional<testenv::AudioClip>& spokenSentence()
{
    static const auto clip = testenv::speak(kSentence);
    return clip;
}

long residentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return 0;
}

double processCpuSeconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// The microphone's audio thread: one buffer each period, as the voice goes on; fed once all are out.
std::thread speakInRealTime(FakeAudioInput& engine, const std::vector<platform::AudioBuffer>& buffers,
    std::chrono::duration<double> period, std::atomic<bool>& fed)
{
    return std::thread([&engine, &buffers, period, &fed] {
        auto next = std::chrono::steady_clock::now();
        for (const auto& buffer : buffers) {
            engine.deliver(buffer);
            next += std::chrono::duration_cast<std::chrono::steady_clock::duration>(period);
            std::this_thread::sleep_until(next);
        }
        fed = true;
    });
}

bool ready(benchmark::State& state)
{
    if (!QFile::exists(platform::PocketsphinxRecognizer::defaultModelFolder() + QStringLiteral("/en-us.lm.bin"))) {
        state.SkipWithError("the en-US model is not installed");
        return false;
    }
    if (!spokenSentence()) {
        state.SkipWithError("espeak-ng is not installed");
        return false;
    }
    return true;
}

// Decoding speed: the whole sentence handed over at once, from the first
// buffer to the final result, against the sentence's length (target: under 0.3).
void BM_DecodingRealTimeFactor(benchmark::State& state)
{
    if (!ready(state))
        return;
    const auto scheduler = std::make_shared<platform::QtScheduler>();
    const auto recognizer = platform::PocketsphinxRecognizer::open(platform::PocketsphinxRecognizer::defaultModelFolder(), scheduler);
    const auto buffers = testenv::tapBuffers(*spokenSentence(), 2);
    const double seconds = spokenSentence()->seconds();
    const auto decode = [&](QString* text) {
        auto request = std::make_shared<platform::SpeechAudioBufferRecognitionRequest>();
        request->shouldReportPartialResults = true;
        bool done = false;
        const auto task = recognizer->recognitionTask(request, [&](const auto& result, const auto& error) {
            if (error || (result && result->isFinal)) {
                done = true;
                if (result)
                    *text = result->formattedString;
            }
        });
        for (const auto& buffer : buffers)
            request->append(buffer);
        request->endAudio();
        (void)QTest::qWaitFor([&] { return done; }, 120000);
    };
    QString text;
    decode(&text); // the model loads
    double wall = 0, cpu = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        const double cpuStart = processCpuSeconds();
        decode(&text);
        wall += double(clock.nsecsElapsed()) / 1e9;
        cpu += processCpuSeconds() - cpuStart;
    }
    const auto n = double(state.iterations());
    state.counters["real_time_factor"] = wall / n / seconds;
    state.counters["cpu_time_factor"] = cpu / n / seconds;
    state.counters["audio_s"] = seconds;
    state.SetLabel(text.toStdString());
}
BENCHMARK(BM_DecodingRealTimeFactor)->Unit(benchmark::kMillisecond)->Iterations(3);

// A whole dictation through the speech service: the sentence arrives in real
// time as 1024-frame stereo buffers on an audio thread of its own while the
// level bars follow it; then the release. Measured: the time from
// stopRecording() to the final result (target: under 500 ms) and the longest
// stall of the main thread meanwhile (target: under 4 ms).
void BM_DictationStopToFinalAndMainThreadStall(benchmark::State& state)
{
    if (!ready(state))
        return;
    testenv::installFakes();
    const auto scheduler = std::make_shared<platform::QtScheduler>();
    platform::install<platform::Scheduler>(scheduler);
    platform::install<platform::SpeechRecognizers>(std::make_shared<platform::PocketsphinxRecognizers>(scheduler));
    auto& engine = testenv::audioInput();
    SpeechManager speech;
    QGraphicsScene scene;
    scene.addItem(new WaveformView(speech));
    QGraphicsView view(&scene);
    view.show();

    const auto clip = *spokenSentence();
    const auto buffers = testenv::tapBuffers(clip, 2);
    const auto period = std::chrono::duration<double>(1024.0 / clip.sampleRate);
    bench::Stall worst;
    double stopToFinal = 0;
    QString pasted;
    const auto dictate = [&](bool measured) {
        testenv::pasteboard().writes.clear();
        speech.startRecording();
        std::atomic<bool> fed{false};
        std::thread device = speakInRealTime(engine, buffers, period, fed);
        const auto stall = bench::longestStall(*scheduler, 60, [&] { return fed.load(); });
        device.join();
        QElapsedTimer clock;
        clock.start();
        speech.stopRecording();
        const auto tail = bench::longestStall(*scheduler, 60, [&] { return !testenv::pasteboard().writes.isEmpty(); });
        if (measured) {
            stopToFinal = std::max(stopToFinal, double(clock.nsecsElapsed()) / 1e6);
            worst.add(stall);
            worst.add(tail);
            pasted = testenv::pasteboard().writes.value(0);
        }
        QTest::qWait(300); // the paste chord
    };
    dictate(false); // the model loads meanwhile
    // The same event loop with no dictation: what the machine's load alone costs.
    const auto idle = bench::longestStall(*scheduler, 3.0);
    while (state.KeepRunning())
        dictate(true);
    state.counters["idle_stall_ms"] = idle.wallMs;
    state.counters["stop_to_final_ms"] = stopToFinal;
    state.counters["longest_stall_ms"] = worst.wallMs;
    state.counters["longest_busy_ms"] = worst.busyMs;
    state.SetLabel(pasted.toStdString());
    testenv::installFakes();
}
BENCHMARK(BM_DictationStopToFinalAndMainThreadStall)->Unit(benchmark::kMillisecond)->Iterations(3);

// The first dictation after start, Fn held while the sentence is spoken in
// real time and then let go: the time from the press to the first running
// text, from the release to the final result, and the text. Where a keyboard reports Fn the model loads at start (here 10
// seconds before the press; target: as fast as any later dictation, under
// 500 ms); elsewhere it loads with the first audio, which waits meanwhile
// (the words must all come through).
void BM_FirstDictationStopToFinal(benchmark::State& state)
{
    if (!ready(state))
        return;
    const bool fnKeyboard = state.range(0) != 0;
    const auto clip = *spokenSentence();
    const auto buffers = testenv::tapBuffers(clip, 2);
    const auto period = std::chrono::duration<double>(1024.0 / clip.sampleRate);
    for (auto _ : state) {
        testenv::installFakes();
        const auto scheduler = std::make_shared<platform::QtScheduler>();
        platform::install<platform::Scheduler>(scheduler);
        auto recognizers = std::make_shared<platform::PocketsphinxRecognizers>(scheduler);
        platform::install<platform::SpeechRecognizers>(recognizers);
        auto& engine = testenv::audioInput();
        engine.format = {clip.sampleRate, 2};
        SpeechManager speech;
        if (fnKeyboard)
            recognizers->expectDictation();
        QTest::qWait(10000);
        QElapsedTimer sincePress;
        double firstText = 0;
        QObject::connect(&speech, &SpeechManager::recognizedTextChanged, [&] {
            if (firstText == 0 && !speech.recognizedText().isEmpty())
                firstText = double(sincePress.nsecsElapsed()) / 1e6;
        });
        sincePress.start();
        speech.startRecording();
        std::atomic<bool> fed{false};
        std::thread device = speakInRealTime(engine, buffers, period, fed);
        (void)QTest::qWaitFor([&] { return fed.load(); }, 60000);
        device.join();
        QElapsedTimer clock;
        clock.start();
        speech.stopRecording();
        (void)QTest::qWaitFor([&] { return !testenv::pasteboard().writes.isEmpty(); }, 120000);
        state.counters["stop_to_final_ms"] = double(clock.nsecsElapsed()) / 1e6;
        state.counters["press_to_first_text_ms"] = firstText;
        state.SetLabel(testenv::pasteboard().writes.value(0).toStdString());
        QTest::qWait(300); // the paste chord
    }
    testenv::installFakes();
}
BENCHMARK(BM_FirstDictationStopToFinal)->ArgName("fn_keyboard")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(1);

const QString kParagraphs = QStringLiteral(
    "The weather this morning was cold and grey, so we decided to stay inside and work on the garden plans. My sister "
    "wanted to plant tomatoes along the south fence, where the sun stays longest in the afternoon. I suggested that we "
    "should also grow beans and a few rows of carrots near the kitchen door. We spent almost an hour drawing the beds "
    "on a large sheet of paper.\n\n"
    "After lunch the rain stopped and the sky began to clear. We walked down to the hardware store to buy seeds, a new "
    "rake and two bags of soil. The man behind the counter told us that the spring had come early this year. He said "
    "that most people in the town were already working in their gardens. We thanked him and carried everything home "
    "before the next shower arrived.\n\n"
    "In the evening I read a book about the history of the river that runs through our valley. For many years the river "
    "carried boats full of wood and grain to the cities in the north. Small villages grew along its banks, and each "
    "village had a mill that used the water to grind flour. Today most of the mills are gone, but you can still see the "
    "old stone walls near the bridge.\n\n"
    "The next day my brother called to ask if we could help him move to his new apartment. He had packed most of his "
    "things into boxes, but the heavy furniture was still waiting in the living room. We borrowed a truck from a friend "
    "and drove across town early in the morning. By noon the bed, the table and the old green sofa were all in the new "
    "place.\n\n"
    "We celebrated with a simple dinner of bread, cheese and soup. My brother talked about his new job at the library, "
    "where he will help people find books and use the computers. He hopes to start a reading group for children on "
    "Saturday mornings. Everyone agreed that it was a good idea, and my sister offered to bring cookies to the first "
    "meeting.\n\n"
    "On the way home the streets were quiet and the air smelled of rain. I thought about how much had changed in just "
    "one week. The garden was planned, the seeds were bought, and my brother had a new home. Sometimes the small steps "
    "of ordinary days add up to something that feels important.");

QStringList words(const QString& text)
{
    QString letters = text.toLower();
    for (QChar& c : letters) {
        if (!c.isLetter() && c != QLatin1Char('\''))
            c = QLatin1Char(' ');
    }
    return letters.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// 1 - word error rate: the share of the script's words the text gets right,
// after the fewest substitutions, deletions and insertions.
double wordAccuracy(const QString& script, const QString& text)
{
    const QStringList ref = words(script), hyp = words(text);
    std::vector<int> row(size_t(hyp.size()) + 1);
    for (size_t j = 0; j < row.size(); ++j)
        row[j] = int(j);
    for (qsizetype i = 1; i <= ref.size(); ++i) {
        int diagonal = row[0];
        row[0] = int(i);
        for (qsizetype j = 1; j <= hyp.size(); ++j) {
            const int substitution = diagonal + (ref[i - 1] == hyp[j - 1] ? 0 : 1);
            diagonal = row[size_t(j)];
            row[size_t(j)] = std::min({row[size_t(j)] + 1, row[size_t(j - 1)] + 1, substitution});
        }
    }
    return 1.0 - double(row.back()) / double(std::max<qsizetype>(1, ref.size()));
}

// Fn held for minutes of talk, handed to the decoder faster than it is
// spoken: six paragraphs twice (about four minutes), read with the voice's own
// sentence pauses (arg 1) or as one run without punctuation, where the voice
// hardly pauses (arg 0). Once the decoder has caught up, the release: the
// time from it to the final result (target: under 1 s), and the final text's
// word accuracy against the script.
void BM_DictationLongHoldStopToFinal(benchmark::State& state)
{
    if (!ready(state))
        return;
    QString script = kParagraphs + QStringLiteral("\n\n") + kParagraphs;
    if (state.range(0) == 0)
        script = words(script).join(QLatin1Char(' '));
    const auto clip = testenv::speak(script);
    if (!clip) {
        state.SkipWithError("espeak-ng could not speak the script");
        return;
    }
    const auto scheduler = std::make_shared<platform::QtScheduler>();
    const auto recognizer = platform::PocketsphinxRecognizer::open(platform::PocketsphinxRecognizer::defaultModelFolder(), scheduler);
    const auto buffers = testenv::tapBuffers(*clip, 2);
    for (auto _ : state) {
        auto request = std::make_shared<platform::SpeechAudioBufferRecognitionRequest>();
        request->shouldReportPartialResults = true;
        bool done = false;
        QString text;
        const auto task = recognizer->recognitionTask(request, [&](const auto& result, const auto& error) {
            if (error || (result && result->isFinal)) {
                done = true;
                if (result)
                    text = result->formattedString;
            }
        });
        for (const auto& buffer : buffers)
            request->append(buffer);
        (void)QTest::qWaitFor([&] { return !request->hasWork(); }, 1200000);
        QTest::qWait(200); // the last slice taken
        QElapsedTimer clock;
        clock.start();
        request->endAudio();
        (void)QTest::qWaitFor([&] { return done; }, 1200000);
        state.counters["stop_to_final_ms"] = double(clock.nsecsElapsed()) / 1e6;
        state.counters["audio_s"] = clip->seconds();
        state.counters["word_accuracy"] = wordAccuracy(script, text);
    }
}
BENCHMARK(BM_DictationLongHoldStopToFinal)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(1);

// Fn held for ten minutes of talk with pauses: the decoder's cost per second
// of audio in the first and the last minute (a decoder that slows down as the
// utterance grows would fall behind the voice), what the process holds after
// each minute, and the time from the release to the final result.
void BM_DictationTenMinuteHold(benchmark::State& state)
{
    if (!ready(state))
        return;
    const auto scheduler = std::make_shared<platform::QtScheduler>();
    const auto recognizer = platform::PocketsphinxRecognizer::open(platform::PocketsphinxRecognizer::defaultModelFolder(), scheduler);
    testenv::AudioClip minute{spokenSentence()->sampleRate, {}};
    const auto pause = testenv::silence(1.0, minute.sampleRate);
    while (minute.seconds() < 60) {
        minute.samples.insert(minute.samples.end(), spokenSentence()->samples.begin(), spokenSentence()->samples.end());
        minute.samples.insert(minute.samples.end(), pause.samples.begin(), pause.samples.end());
    }
    minute.samples.resize(size_t(60 * minute.sampleRate));
    const auto buffers = testenv::tapBuffers(minute, 2);
    constexpr int kMinutes = 10;
    for (auto _ : state) {
        auto request = std::make_shared<platform::SpeechAudioBufferRecognitionRequest>();
        request->shouldReportPartialResults = true;
        bool done = false;
        int partials = 0;
        QString text;
        const auto task = recognizer->recognitionTask(request, [&](const auto& result, const auto& error) {
            if (result && !result->isFinal)
                ++partials;
            if (error || (result && result->isFinal)) {
                done = true;
                if (result)
                    text = result->formattedString;
            }
        });
        const long startKb = residentKb();
        long peakKb = startKb;
        std::vector<double> cpuPerMinute;
        for (int m = 0; m < kMinutes; ++m) {
            const double cpuStart = processCpuSeconds();
            for (const auto& buffer : buffers)
                request->append(buffer);
            (void)QTest::qWaitFor([&] { return !request->hasWork(); }, 600000);
            cpuPerMinute.push_back(processCpuSeconds() - cpuStart);
            peakKb = std::max(peakKb, residentKb());
        }
        QElapsedTimer clock;
        clock.start();
        request->endAudio();
        (void)QTest::qWaitFor([&] { return done; }, 600000);
        state.counters["stop_to_final_ms"] = double(clock.nsecsElapsed()) / 1e6;
        state.counters["cpu_factor_first_minute"] = cpuPerMinute.front() / 60;
        state.counters["cpu_factor_last_minute"] = cpuPerMinute.back() / 60;
        state.counters["rss_growth_mb"] = double(peakKb - startKb) / 1024;
        state.counters["rss_after_final_mb"] = double(residentKb()) / 1024;
        state.counters["partials"] = partials;
        state.counters["final_words"] = double(text.split(QLatin1Char(' '), Qt::SkipEmptyParts).size());
    }
}
BENCHMARK(BM_DictationTenMinuteHold)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace
