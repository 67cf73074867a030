#include "platform/PocketsphinxRecognizer.h"

#include "platform/Log.h"
#include "platform/Scheduler.h"

#include <QFileInfo>

#include <pocketsphinx.h>
#include <sphinxbase/err.h>

#include <atomic>

#include <sys/resource.h>
#include <unistd.h>

namespace platform {

namespace {
// Decoding in slices of this many samples keeps a cancel or a newer task
// waiting for at most a fraction of a second.
constexpr size_t kSliceSamples = 16000 / 4;

struct Decoder {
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

std::unique_ptr<Decoder> loadDecoder(const QString& folder)
{
    // The library's own progress lines would fill standard output and error.
    err_set_logfp(nullptr);
    const QByteArray hmm = QFile::encodeName(folder + QStringLiteral("/en-us"));
    const QByteArray lm = QFile::encodeName(folder + QStringLiteral("/en-us.lm.bin"));
    const QByteArray dict = QFile::encodeName(folder + QStringLiteral("/cmudict-en-us.dict"));
    auto decoder = std::make_unique<Decoder>();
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

QString hypothesis(ps_decoder_t* ps)
{
    int32 score = 0;
    const char* text = ps_get_hyp(ps, &score);
    return text ? QString::fromUtf8(text).simplified() : QString();
}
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

std::shared_ptr<PocketsphinxRecognizer> PocketsphinxRecognizer::open(const QString& modelFolder, std::shared_ptr<Scheduler> scheduler)
{
    for (const QString& file : modelFiles()) {
        const QFileInfo info(modelFolder + QLatin1Char('/') + file);
        if (!info.isFile() || !info.isReadable()) {
            log(QStringLiteral("SpeechRecognizer: No en-US model: ") + info.filePath() + QStringLiteral(" is missing or unreadable"));
            return nullptr;
        }
    }
    std::shared_ptr<PocketsphinxRecognizer> recognizer(new PocketsphinxRecognizer(modelFolder, std::move(scheduler)));
    // The model loads at once, so the first dictation does not wait for it.
    recognizer->thread_ = std::thread([r = recognizer.get()] { r->run(); });
    return recognizer;
}

PocketsphinxRecognizer::PocketsphinxRecognizer(QString modelFolder, std::shared_ptr<Scheduler> scheduler)
    : modelFolder_(std::move(modelFolder)), scheduler_(std::move(scheduler))
{
}

PocketsphinxRecognizer::~PocketsphinxRecognizer()
{
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

void PocketsphinxRecognizer::wake()
{
    // Taking the lock orders the wake after a waiter's test of its condition.
    { std::lock_guard lock(mutex_); }
    changed_.notify_all();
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
        std::lock_guard lock(mutex_);
        // A newer task takes the decoder; the one before, if still running, ends unheard.
        if (current_)
            current_->cancelled = true;
        current_ = task;
    }
    changed_.notify_all();
    return task;
}

void PocketsphinxRecognizer::run()
{
    // Decoding yields the processor to the interface thread whenever both want it.
    if (::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 10) != 0)
        log(QStringLiteral("SpeechRecognizer: Could not lower the decoder's priority"));
    const std::unique_ptr<Decoder> decoder = loadDecoder(modelFolder_);
    if (!decoder)
        log(QStringLiteral("SpeechRecognizer: The en-US model in ") + modelFolder_ + QStringLiteral(" could not be loaded"));
    std::shared_ptr<Task> active;
    bool inUtterance = false;
    QString lastPartial;
    auto endUtterance = [&] {
        if (inUtterance)
            ps_end_utt(decoder->ps);
        inUtterance = false;
    };
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [&] {
                return quit_ || current_ != active || (active && (active->cancelled || active->request->hasWork()));
            });
            if (quit_)
                break;
            if (current_ != active) {
                endUtterance();
                active = current_;
                lastPartial.clear();
            }
            if (!active)
                continue;
            if (active->cancelled) {
                endUtterance();
                if (current_ == active)
                    current_ = nullptr;
                active = nullptr;
                continue;
            }
        }
        auto finish = [&] {
            std::lock_guard lock(mutex_);
            if (current_ == active)
                current_ = nullptr;
            active = nullptr;
        };
        if (!decoder) {
            active->request->take();
            active->post(std::nullopt, QStringLiteral("The speech model could not be loaded"));
            finish();
            continue;
        }
        const auto taken = active->request->take(kSliceSamples);
        if (!inUtterance) {
            if (ps_start_utt(decoder->ps) < 0) {
                active->post(std::nullopt, QStringLiteral("The decoder could not start an utterance"));
                finish();
                continue;
            }
            inUtterance = true;
        }
        if (!taken.samples.empty()) {
            if (ps_process_raw(decoder->ps, taken.samples.data(), taken.samples.size(), FALSE, FALSE) < 0) {
                endUtterance();
                active->post(std::nullopt, QStringLiteral("The decoder failed on the audio"));
                finish();
                continue;
            }
            if (active->request->shouldReportPartialResults && !taken.ended) {
                const QString partial = hypothesis(decoder->ps);
                if (partial != lastPartial && !partial.isEmpty()) {
                    lastPartial = partial;
                    active->post(SpeechRecognitionResult{partial, false}, std::nullopt);
                }
            }
        }
        if (taken.ended) {
            ps_end_utt(decoder->ps);
            inUtterance = false;
            active->post(SpeechRecognitionResult{hypothesis(decoder->ps), true}, std::nullopt);
            finish();
        }
    }
    endUtterance();
}

std::shared_ptr<SpeechRecognizer> PocketsphinxRecognizers::recognizer(const QString& localeIdentifier)
{
    if (localeIdentifier != QLatin1String("en-US"))
        return nullptr;
    return PocketsphinxRecognizer::open(modelFolder_, scheduler_);
}

} // namespace platform
