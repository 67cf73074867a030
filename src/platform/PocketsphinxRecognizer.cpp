#include "platform/PocketsphinxRecognizer.h"

#include "platform/Log.h"
#include "platform/Scheduler.h"
#include "platform/WorkerThread.h"

#include <QFileInfo>
#include <QStringList>

#include <pocketsphinx.h>
#include <sphinxbase/err.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

namespace platform {

struct PocketsphinxRecognizer::Decoder {
    cmd_ln_t* config = nullptr;
    ps_decoder_t* ps = nullptr;
    ~Decoder()
    {
        if (ps)
            ps_free(ps);
        if (config)
            cmd_ln_free_r(config);
    }
};

struct PocketsphinxRecognizer::State {
    std::mutex mutex;
    std::condition_variable changed;
    std::shared_ptr<Task> current;
    bool quit = false;
    // prepare() asked for the model before any audio did.
    bool loadWanted = false;
    // The thread is inside the loader, which cannot be cut short.
    bool loading = false;
    bool ended = false;
};

namespace {
using Decoder = PocketsphinxRecognizer::Decoder;

// Decoding in slices of this many samples keeps a cancel or a newer task
// waiting for at most a fraction of a second.
constexpr size_t kSliceSamples = 16000 / 4;

} // namespace

std::shared_ptr<Decoder> PocketsphinxRecognizer::loadModel(const QString& folder)
{
    // The library's own progress lines would fill standard output and error.
    err_set_logfp(nullptr);
    const QByteArray hmm = QFile::encodeName(folder + QStringLiteral("/en-us"));
    const QByteArray lm = QFile::encodeName(folder + QStringLiteral("/en-us.lm.bin"));
    const QByteArray dict = QFile::encodeName(folder + QStringLiteral("/cmudict-en-us.dict"));
    auto decoder = std::make_shared<Decoder>();
    // Narrower word and phone beams than the library's and no second flat
    // pass: decoding takes a third of the time, and a clearly spoken sentence
    // still comes out the same (a narrower main beam would lose its words).
    decoder->config = cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", hmm.constData(), "-lm", lm.constData(), "-dict",
        dict.constData(), "-wbeam", "1e-24", "-pbeam", "1e-40", "-fwdflat", "no", nullptr);
    if (!decoder->config)
        return nullptr;
    decoder->ps = ps_init(decoder->config);
    if (!decoder->ps)
        return nullptr;
    return decoder;
}

namespace {

QString hypothesis(ps_decoder_t* ps)
{
    int32 score = 0;
    const char* text = ps_get_hyp(ps, &score);
    return text ? QString::fromUtf8(text).simplified() : QString();
}

// The decoder's pass at the end of an utterance costs more than the
// utterance's length (a three-minute one takes seconds), so a long hold is
// decoded as a row of utterances on the same decoder, which keeps its
// running cepstral mean and noise level across them. One ends where the
// decoder's own voice detection has heard the speaker stop, once it is long
// enough to be worth it; talk without such a pause is cut at the last
// silence or word boundary the decoder itself aligned. The text is that of
// the finished utterances in order and the current one's.
class SegmentedUtterance {
public:
    explicit SegmentedUtterance(ps_decoder_t* ps) : ps_(ps) { }
    SegmentedUtterance(const SegmentedUtterance&) = delete;
    SegmentedUtterance& operator=(const SegmentedUtterance&) = delete;
    ~SegmentedUtterance() { abandon(); }

    bool start()
    {
        open_ = ps_start_utt(ps_) >= 0;
        return open_;
    }

    bool process(const int16_t* samples, size_t count)
    {
        // Frame by frame, so that a pause is cut right where the decoder
        // heard it and no speech that follows it is in the same call.
        for (size_t at = 0; at < count; at += kFrameSamples) {
            const size_t length = std::min(kFrameSamples, count - at);
            if (!processFrame(samples + at, length))
                return false;
        }
        return true;
    }

    QString text() const { return joined(hypothesis(ps_)); }

    // Ends the dictation: the finished utterances and the last one's final hypothesis.
    QString finish()
    {
        ps_end_utt(ps_);
        open_ = false;
        return joined(hypothesis(ps_));
    }

    void abandon()
    {
        if (open_)
            ps_end_utt(ps_);
        open_ = false;
    }

private:
    static constexpr size_t kFrameSamples = 160;
    static constexpr int kFramesPerSecond = 100;
    // Shorter utterances are not cut: the pass at their end is quick.
    static constexpr int kPauseCutFrames = 10 * kFramesPerSecond;
    // Talk without a pause is cut after this much, at a word boundary at
    // least kTailFrames back, whose audio is decoded again in the next one.
    static constexpr int kWordCutFrames = 25 * kFramesPerSecond;
    static constexpr int kTailFrames = kFramesPerSecond;
    static constexpr int kSearchFrames = 5 * kFramesPerSecond;

    QString joined(const QString& current) const
    {
        QStringList parts = committed_;
        if (!current.isEmpty())
            parts << current;
        return parts.join(QLatin1Char(' '));
    }

    void commit(const QString& text)
    {
        if (!text.isEmpty())
            committed_ << text;
    }

    bool processFrame(const int16_t* samples, size_t length)
    {
        if (ps_process_raw(ps_, samples, length, FALSE, FALSE) < 0)
            return false;
        consumed_ += length;
        if (ps_get_in_speech(ps_)) {
            heardSpeech_ = true;
            speech_.insert(speech_.end(), samples, samples + length);
        } else {
            speech_.clear();
        }
        const int frames = ps_get_n_frames(ps_);
        if (heardSpeech_ && speech_.empty() && frames >= kPauseCutFrames) {
            log(QStringLiteral("SpeechRecognizer: Utterance ended at a pause, %1 s into the dictation").arg(seconds(consumed_)));
            ps_end_utt(ps_);
            open_ = false;
            commit(hypothesis(ps_));
            return restart();
        }
        if (!speech_.empty() && frames >= kWordCutFrames)
            return cutAtWordBoundary();
        return true;
    }

    bool restart()
    {
        heardSpeech_ = false;
        speech_.clear();
        return start();
    }

    struct Word {
        QString text;
        int startFrame = 0;
        int endFrame = 0;
        bool filler = false;
    };

    // The aligned words of the ended utterance, in frames from its start.
    std::vector<Word> alignedWords()
    {
        std::vector<Word> words;
        int last = 0;
        for (ps_seg_t* seg = ps_seg_iter(ps_); seg; seg = ps_seg_next(seg)) {
            Word word;
            ps_seg_frames(seg, &word.startFrame, &word.endFrame);
            const QString text = QString::fromUtf8(ps_seg_word(seg));
            // Fillers are "<sil>", "<s>", "[NOISE]" and the like; other
            // pronunciations of a word end in "(2)".
            word.filler = text.startsWith(QLatin1Char('<')) || text.startsWith(QLatin1Char('['));
            word.text = text.section(QLatin1Char('('), 0, 0);
            last = std::max(last, word.endFrame);
            words.push_back(word);
        }
        // Frames count from the start of the decoder's stream; the utterance's
        // last frame is its last aligned one.
        const int offset = last + 1 - ps_get_n_frames(ps_);
        for (Word& word : words) {
            word.startFrame -= offset;
            word.endFrame -= offset;
        }
        return words;
    }

    bool cutAtWordBoundary()
    {
        const size_t consumed = consumed_;
        ps_end_utt(ps_);
        open_ = false;
        const int frames = ps_get_n_frames(ps_);
        const std::vector<Word> words = alignedWords();
        // While the decoder hears speech it drops no frame, so the frames of
        // the current stretch of speech map back onto its samples from the end.
        const auto sampleAt = [&](int frame) {
            const auto back = size_t(std::max(0, frames - frame)) * kFrameSamples;
            return speech_.size() - std::min(speech_.size(), back);
        };
        const int speechFrames = int(speech_.size() / kFrameSamples);
        const int latest = frames - kTailFrames;
        const int earliest = std::max(frames - speechFrames + kFramesPerSecond / 2, latest - kSearchFrames);
        // The last silence the decoder aligned there, else the last boundary
        // between two words; the words before it are kept.
        int keepBefore = -1, from = 0, to = 0;
        for (const Word& word : words) {
            if (word.filler && word.startFrame >= earliest && word.endFrame <= latest) {
                keepBefore = word.startFrame;
                from = word.startFrame;
                to = word.endFrame + 1;
            }
        }
        if (keepBefore < 0) {
            for (size_t i = 0; i + 1 < words.size(); ++i) {
                const int boundary = words[i].endFrame + 1;
                if (!words[i].filler && boundary >= earliest && boundary <= latest) {
                    keepBefore = boundary;
                    from = boundary - 3;
                    to = boundary + 3;
                }
            }
        }
        QStringList kept;
        for (const Word& word : words) {
            if (!word.filler && (keepBefore < 0 || word.endFrame < keepBefore))
                kept << word.text;
        }
        commit(kept.join(QLatin1Char(' ')));
        std::vector<int16_t> tail;
        if (keepBefore >= 0) {
            // An aligned silence may take in the fading end of the word before
            // it: the cut goes where the audio is quietest.
            const size_t cut = quietest(sampleAt(from), sampleAt(to));
            tail.assign(speech_.begin() + std::ptrdiff_t(cut), speech_.end());
        }
        log(QStringLiteral("SpeechRecognizer: Utterance ended at a word boundary, %1 s into the dictation")
                .arg(seconds(consumed - tail.size())));
        if (!restart())
            return false;
        // The words after the cut are heard again from their start.
        consumed_ -= tail.size();
        return process(tail.data(), tail.size());
    }

    // The middle of the quietest frame of speech_ between from and to.
    size_t quietest(size_t from, size_t to) const
    {
        const size_t step = kFrameSamples / 4;
        size_t best = (from + to) / 2;
        double bestEnergy = -1;
        for (size_t at = from; at + kFrameSamples <= to; at += step) {
            double energy = 0;
            for (size_t i = at; i < at + kFrameSamples; ++i)
                energy += double(speech_[i]) * double(speech_[i]);
            if (bestEnergy < 0 || energy < bestEnergy) {
                bestEnergy = energy;
                best = at + kFrameSamples / 2;
            }
        }
        return best;
    }

    static QString seconds(size_t samples) { return QString::number(double(samples) / 16000, 'f', 2); }

    ps_decoder_t* ps_;
    bool open_ = false;
    QStringList committed_;
    // Whether this utterance has heard speech, and the samples of the
    // speech the decoder hears now (empty outside speech).
    bool heardSpeech_ = false;
    std::vector<int16_t> speech_;
    // Samples of the dictation decoded so far.
    size_t consumed_ = 0;
};
} // namespace

class PocketsphinxRecognizer::Task : public SpeechRecognitionTask, public std::enable_shared_from_this<Task> {
public:
    Task(std::shared_ptr<SpeechAudioBufferRecognitionRequest> request, SpeechRecognitionHandler handler,
        std::shared_ptr<Scheduler> scheduler)
        : request(std::move(request)), handler_(std::move(handler)), scheduler_(std::move(scheduler))
    {
    }

    void cancel() override
    {
        cancelled = true;
        if (auto owner = owner_.lock())
            owner->wake();
    }

    // From the decoder thread; delivered on the main thread unless cancelled by then.
    void post(std::optional<SpeechRecognitionResult> result, std::optional<QString> error)
    {
        scheduler_->async([self = shared_from_this(), result, error] {
            if (!self->cancelled)
                self->handler_(result, error);
        });
    }

    std::shared_ptr<SpeechAudioBufferRecognitionRequest> request;
    std::atomic<bool> cancelled{false};
    std::weak_ptr<PocketsphinxRecognizer> owner_;

private:
    SpeechRecognitionHandler handler_;
    std::shared_ptr<Scheduler> scheduler_;
};

QString PocketsphinxRecognizer::defaultModelFolder()
{
    return QStringLiteral("/usr/share/pocketsphinx/model/en-us");
}

QStringList PocketsphinxRecognizer::modelFiles()
{
    return {QStringLiteral("en-us/mdef"), QStringLiteral("en-us/means"), QStringLiteral("en-us/variances"),
        QStringLiteral("en-us/transition_matrices"), QStringLiteral("en-us/feat.params"), QStringLiteral("en-us.lm.bin"),
        QStringLiteral("cmudict-en-us.dict")};
}

std::shared_ptr<PocketsphinxRecognizer> PocketsphinxRecognizer::open(
    const QString& modelFolder, std::shared_ptr<Scheduler> scheduler, Loader load)
{
    for (const QString& file : modelFiles()) {
        const QFileInfo info(modelFolder + QLatin1Char('/') + file);
        if (!info.isFile() || !info.isReadable()) {
            log(QStringLiteral("SpeechRecognizer: No en-US model: ") + info.filePath() + QStringLiteral(" is missing or unreadable"));
            return nullptr;
        }
    }
    std::shared_ptr<PocketsphinxRecognizer> recognizer(new PocketsphinxRecognizer(std::move(scheduler)));
    recognizer->thread_ = std::thread(
        [state = recognizer->state_, modelFolder, load = load ? std::move(load) : Loader(loadModel)] { run(state, modelFolder, load); });
    return recognizer;
}

PocketsphinxRecognizer::PocketsphinxRecognizer(std::shared_ptr<Scheduler> scheduler)
    : scheduler_(std::move(scheduler)), state_(std::make_shared<State>())
{
}

PocketsphinxRecognizer::~PocketsphinxRecognizer()
{
    bool loading = false;
    {
        std::lock_guard lock(state_->mutex);
        state_->quit = true;
        loading = state_->loading;
        // What the task holds goes here, not with a thread that may outlive the program's objects.
        state_->current = nullptr;
    }
    state_->changed.notify_all();
    if (!thread_.joinable())
        return;
    if (loading) {
        thread_.detach();
        leaveWorkerRunning(QStringLiteral("SpeechRecognizer: The en-US model is still loading; it is left to end on its own"));
        return;
    }
    // Loaded, the thread ends within one slice of audio.
    std::unique_lock lock(state_->mutex);
    if (state_->changed.wait_for(lock, kWorkerStopWait, [this] { return state_->ended; })) {
        lock.unlock();
        thread_.join();
        return;
    }
    lock.unlock();
    thread_.detach();
    leaveWorkerRunning(QStringLiteral("SpeechRecognizer: The decoder's thread did not end within %1 s; it is left to end on its own")
                           .arg(workerStopWaitText()));
}

void PocketsphinxRecognizer::prepare()
{
    {
        std::lock_guard lock(state_->mutex);
        state_->loadWanted = true;
    }
    state_->changed.notify_all();
}

void PocketsphinxRecognizer::wake()
{
    // Taking the lock orders the wake after a waiter's test of its condition.
    { std::lock_guard lock(state_->mutex); }
    state_->changed.notify_all();
}

std::shared_ptr<SpeechRecognitionTask> PocketsphinxRecognizer::recognitionTask(
    std::shared_ptr<SpeechAudioBufferRecognitionRequest> request, SpeechRecognitionHandler handler)
{
    auto task = std::make_shared<Task>(request, std::move(handler), scheduler_);
    task->owner_ = weak_from_this();
    request->setWake([owner = weak_from_this()] {
        if (auto self = owner.lock())
            self->wake();
    });
    {
        std::lock_guard lock(state_->mutex);
        // A newer task takes the decoder; the one before, if still running, ends unheard.
        if (state_->current)
            state_->current->cancelled = true;
        state_->current = task;
    }
    state_->changed.notify_all();
    return task;
}

void PocketsphinxRecognizer::run(const std::shared_ptr<State>& state, const QString& modelFolder, const Loader& load)
{
    // Said as the thread's last step, whichever way it leaves.
    struct Ended {
        State& state;
        ~Ended()
        {
            {
                std::lock_guard lock(state.mutex);
                state.ended = true;
            }
            state.changed.notify_all();
        }
    } ended{*state};
    // Decoding yields the processor to the interface thread whenever both want it.
    if (::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 10) != 0)
        log(QStringLiteral("SpeechRecognizer: Could not lower the decoder's priority"));
    std::shared_ptr<Decoder> decoder;
    bool loaded = false;
    std::shared_ptr<Task> active;
    std::unique_ptr<SegmentedUtterance> utterance;
    QString lastPartial;
    for (;;) {
        bool loadNow = false;
        {
            std::unique_lock lock(state->mutex);
            state->changed.wait(lock, [&] {
                return state->quit || (!loaded && state->loadWanted) || state->current != active
                    || (active && (active->cancelled || active->request->hasWork()));
            });
            if (state->quit)
                break;
            if (state->current != active) {
                utterance.reset();
                active = state->current;
                lastPartial.clear();
            }
            if (active && active->cancelled) {
                utterance.reset();
                if (state->current == active)
                    state->current = nullptr;
                active = nullptr;
                continue;
            }
            loadNow = !loaded && (state->loadWanted || (active && active->request->hasAudio()));
            state->loading = loadNow;
        }
        if (loadNow) {
            log(QStringLiteral("SpeechRecognizer: Loading the en-US model"));
            decoder = load(modelFolder);
            loaded = true;
            {
                std::lock_guard lock(state->mutex);
                state->loading = false;
                // The recognizer went while the model loaded (the program may be ending): nothing is left to do or say.
                if (state->quit)
                    return;
            }
            if (!decoder)
                log(QStringLiteral("SpeechRecognizer: The en-US model in ") + modelFolder + QStringLiteral(" could not be loaded"));
            continue;
        }
        if (!active)
            continue;
        auto finish = [&] {
            utterance.reset();
            std::lock_guard lock(state->mutex);
            if (state->current == active)
                state->current = nullptr;
            active = nullptr;
        };
        if (!loaded) {
            // Without audio there is nothing to decode yet; a request that
            // ends before any came needs no model to hear that nothing was said.
            if (active->request->take(0).ended) {
                active->post(SpeechRecognitionResult{QString(), true}, std::nullopt);
                finish();
            }
            continue;
        }
        if (!decoder) {
            active->request->take();
            active->post(std::nullopt, QStringLiteral("The speech model could not be loaded"));
            finish();
            continue;
        }
        const auto taken = active->request->take(kSliceSamples);
        if (!utterance) {
            utterance = std::make_unique<SegmentedUtterance>(decoder->ps);
            if (!utterance->start()) {
                active->post(std::nullopt, QStringLiteral("The decoder could not start an utterance"));
                finish();
                continue;
            }
        }
        if (!taken.samples.empty()) {
            if (!utterance->process(taken.samples.data(), taken.samples.size())) {
                active->post(std::nullopt, QStringLiteral("The decoder failed on the audio"));
                finish();
                continue;
            }
            if (active->request->shouldReportPartialResults && !taken.ended) {
                const QString partial = utterance->text();
                if (partial != lastPartial && !partial.isEmpty()) {
                    lastPartial = partial;
                    active->post(SpeechRecognitionResult{partial, false}, std::nullopt);
                }
            }
        }
        if (taken.ended) {
            active->post(SpeechRecognitionResult{utterance->finish(), true}, std::nullopt);
            finish();
        }
    }
    utterance.reset();
}

std::shared_ptr<SpeechRecognizer> PocketsphinxRecognizers::recognizer(const QString& localeIdentifier)
{
    if (localeIdentifier != QLatin1String("en-US"))
        return nullptr;
    auto recognizer = PocketsphinxRecognizer::open(modelFolder_, scheduler_, load_);
    if (!recognizer)
        return nullptr;
    if (expected_)
        recognizer->prepare();
    std::erase_if(made_, [](const auto& weak) { return weak.expired(); });
    made_.push_back(recognizer);
    return recognizer;
}

void PocketsphinxRecognizers::expectDictation()
{
    expected_ = true;
    for (const auto& weak : made_) {
        if (const auto recognizer = weak.lock())
            recognizer->prepare();
    }
}

} // namespace platform
