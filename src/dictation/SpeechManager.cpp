/*
 * Runs push-to-talk dictation, dictation into a search field, and plain level metering over one
 * shared audio input. Each start removes any earlier tap, installs a new one and starts the
 * engine; the tap appends buffers to the current recognition request under requestMutex_ and posts
 * the level back through the scheduler. Recognition results reach handleResult tagged with the
 * taskNumber_ current when the task began, so any start or cancel that increments it silences
 * older tasks. A final push-to-talk result goes to the pasteboard and is pasted with a synthetic
 * key chord; a field dictation ends on a run of quiet buffers or a final result and reports
 * through its FieldHandler.
 */
#include "dictation/SpeechManager.h"

#include "platform/Accessibility.h"
#include "platform/AudioInput.h"
#include "platform/Capture.h"
#include "platform/KeyEvents.h"
#include "platform/Log.h"
#include "platform/Pasteboard.h"
#include "platform/Platform.h"
#include "platform/Random.h"
#include "platform/Scheduler.h"
#include "platform/SpeechRecognizer.h"

#include <QPointer>

#include <cmath>

using platform::Capture;

namespace {
// Frames per tap buffer; at 48 kHz that is about 0.021 s of audio, the step heardInField adds to
// its silence count.
constexpr int kTapFrames = 1024;
// Pause before each of the four key events, so the whole chord takes about 0.2 s.
constexpr double kPastePause = 0.05;

// The paste chord, each step after a pause.
void postPasteChord(const std::shared_ptr<platform::Scheduler>& scheduler, const std::shared_ptr<platform::KeyEvents>& keys,
    int step)
{
    using Key = platform::KeyEvents::Key;
    // Press control, press V, release V, release control; each step schedules the next, so the
    // events arrive in this order kPastePause apart.
    static constexpr std::pair<Key, bool> chord[] = {{Key::control, true}, {Key::v, true}, {Key::v, false}, {Key::control, false}};
    // Scheduler and keys are captured as shared_ptr, so the chain does not depend on the manager
    // staying alive.
    scheduler->after(kPastePause, [scheduler, keys, step] {
        keys->post(chord[step].first, chord[step].second);
        if (step + 1 < int(std::size(chord)))
            postPasteChord(scheduler, keys, step + 1);
    });
}
} // namespace

// recognizer() may give none; metering and push-to-talk capture still work then, but no
// recognition task is started and field dictation refuses to begin.
SpeechManager::SpeechManager()
    : speechRecognizer_(platform::get<platform::SpeechRecognizers>().recognizer(QStringLiteral("en-US"))),
      audioEngine_(platform::shared<platform::AudioInput>())
{
    platform::log(QStringLiteral("SpeechManager: Initializing..."));
    if (!speechRecognizer_)
        platform::log(QStringLiteral("SpeechManager: speechRecognizer is nil!"));
    // A stop reported after the manager is gone finds alive_ expired and is ignored.
    audioEngine_->setStopHandler([this, alive = std::weak_ptr<bool>(alive_)](const QString& error) {
        if (alive.lock())
            engineStopped(error);
    });
    checkAudioAuth();
    platform::log(QStringLiteral("SpeechManager: Init complete."));
}

SpeechManager::~SpeechManager()
{
    // The handler is cleared first so stopping the engine below cannot call engineStopped on an
    // object being destroyed.
    audioEngine_->setStopHandler(nullptr);
    audioEngine_->removeTap();
    audioEngine_->stop();
    if (recognitionTask_)
        recognitionTask_->cancel();
}

// Each generated setter stores the value and emits its own signal plus changed(), without
// comparing against the old value.
#define ZORIM_SPEECH_SETTER(Type, name, Name)        \
    void SpeechManager::set##Name(Type value)        \
    {                                                \
        name##_ = value;                             \
        Q_EMIT name##Changed();                      \
        Q_EMIT changed();                            \
    }

ZORIM_SPEECH_SETTER(const QString&, recognizedText, RecognizedText)
ZORIM_SPEECH_SETTER(float, audioLevel, AudioLevel)
ZORIM_SPEECH_SETTER(bool, isRecording, IsRecording)
ZORIM_SPEECH_SETTER(bool, isAuthorized, IsAuthorized)
ZORIM_SPEECH_SETTER(bool, isDictatingIntoField, IsDictatingIntoField)

#undef ZORIM_SPEECH_SETTER

void SpeechManager::checkAudioAuth()
{
    auto& capture = platform::get<Capture>();
    switch (capture.authorizationStatus(Capture::Media::audio)) {
    case Capture::Authorization::authorized:
        setIsAuthorized(true);
        break;
    case Capture::Authorization::notDetermined: {
        QPointer<SpeechManager> self(this);
        // The answer is handed to the scheduler before it touches the manager, and the QPointer
        // skips it if the manager is gone.
        capture.requestAccess(Capture::Media::audio, [self](bool granted) {
            platform::get<platform::Scheduler>().async([self, granted] {
                if (self)
                    self->setIsAuthorized(granted);
            });
        });
        break;
    }
    // Any status other than authorized or not determined counts as not authorized.
    default:
        setIsAuthorized(false);
        break;
    }
}

// autoStart is ignored; only microphone access is checked.
void SpeechManager::checkAuthorization(bool /*autoStart*/)
{
    platform::log(QStringLiteral("SpeechManager: Skipping SFSpeechRecognizer Auth (Use Audio Auth instead)"));
    checkAudioAuth();
}

// Maps RMS power in dB onto a level: -50 dB gives 0, 0 dB gives 1, quieter clamps at 0. Example:
// RMS 0.1 is -20 dB, giving (-20 + 50) / 50 = 0.6. Only channel 0 is measured; a missing channel
// reads as silence.
float SpeechManager::level(const platform::AudioBuffer& buffer)
{
    const int frames = buffer.frameLength;
    if (frames <= 0)
        return 0;
    float sum = 0;
    if (const float* samples = buffer.channel(0)) {
        for (int i = 0; i < frames; ++i)
            sum += samples[i] * samples[i];
    }
    const float rms = std::sqrt(sum / static_cast<float>(frames));
    const float power = 20.0f * std::log10(rms);
    const float level = std::max(0.0f, (power + 50.0f) / 50.0f);
    // Silence gives minus infinity, broken samples NaN or infinity: all read as no level.
    return std::isfinite(level) ? level : 0.0f;
}

void SpeechManager::tap(const platform::AudioBuffer& buffer, TapKind kind, quint64 task)
{
    // Monitoring taps only meter; push-to-talk and field taps also feed the recognizer.
    if (kind != TapKind::monitoring) {
        std::shared_ptr<platform::SpeechAudioBufferRecognitionRequest> request;
        {
            // The pointer is copied under requestMutex_ so a concurrent setRequest cannot release
            // the request mid-append; the append itself runs outside the lock.
            std::lock_guard lock(requestMutex_);
            request = recognitionRequest_;
        }
        if (request)
            request->append(buffer);
    }
    const float value = level(buffer);
    // Buffer length in seconds for the silence count; a zero sample rate gives 0 instead of
    // dividing by zero. Example: 1024 frames at 44100 Hz is about 0.023 s.
    const double seconds = buffer.format.sampleRate > 0 ? double(buffer.frameLength) / buffer.format.sampleRate : 0;
    platform::get<platform::Scheduler>().async([this, alive = std::weak_ptr<bool>(alive_), value, kind, task, seconds] {
        if (!alive.lock())
            return;
        setAudioLevel(value);
        // bounded(51) is 0 about one time in 51, thinning the per-buffer log.
        if (kind != TapKind::monitoring && platform::get<platform::Random>().bounded(51) == 0)
            platform::log(QStringLiteral("SpeechManager: Buffer Received. Level: ") + platform::floatText(value));
        if (kind == TapKind::field)
            heardInField(task, value, seconds);
    });
}

void SpeechManager::installTap(TapKind kind)
{
    // One tap on the bus: whatever an earlier start left goes first.
    audioEngine_->removeTap();
    // The task number is fixed when the tap is installed, so heardInField can ignore buffers from
    // a tap of an earlier dictation.
    audioEngine_->installTap(
        kTapFrames, [this, kind, task = taskNumber_](const platform::AudioBuffer& buffer) { tap(buffer, kind, task); });
}

void SpeechManager::setRequest(std::shared_ptr<platform::SpeechAudioBufferRecognitionRequest> request)
{
    std::lock_guard lock(requestMutex_);
    recognitionRequest_ = std::move(request);
}

// Cancels and forgets the task and clears the request, so later taps have nothing to append to
// until newRequest runs.
void SpeechManager::dropRecognition()
{
    if (recognitionTask_)
        recognitionTask_->cancel();
    recognitionTask_.reset();
    setRequest(nullptr);
}

// Ends capture but leaves the request; callers decide whether to end its audio or drop it.
void SpeechManager::stopEngine()
{
    audioEngine_->stop();
    audioEngine_->removeTap();
}

void SpeechManager::recognize(const std::shared_ptr<platform::SpeechAudioBufferRecognitionRequest>& request)
{
    // The callback carries the task number from the start; handleResult drops it once taskNumber_
    // has moved on.
    recognitionTask_ = speechRecognizer_->recognitionTask(request,
        [this, alive = std::weak_ptr<bool>(alive_), task = taskNumber_](
            const std::optional<platform::SpeechRecognitionResult>& result, const std::optional<QString>& error) {
            if (alive.lock())
                handleResult(task, result, error);
        });
}

std::shared_ptr<platform::SpeechAudioBufferRecognitionRequest> SpeechManager::newRequest()
{
    auto request = std::make_shared<platform::SpeechAudioBufferRecognitionRequest>();
    // Partial results drive recognizedText_ while speaking and the field's running events.
    request->shouldReportPartialResults = true;
    request->addsPunctuation = true;
    setRequest(request);
    return request;
}

void SpeechManager::startRecording()
{
    platform::log(QStringLiteral("SpeechManager: startRecording called"));
    // Reset so this dictation may paste once.
    hasPasted_ = false;
    // Either capture for the field is running or its final result is still awaited.
    if (isDictatingIntoField_ || fieldHandler_) {
        // Fn wins: the field keeps what it has so far.
        platform::log(QStringLiteral("SpeechManager: Stopping dictation into the search field to start Recording..."));
        dropFieldDictation();
    }
    if (!isAuthorized_)
        platform::log(QStringLiteral("SpeechManager: Auth unknown, proceeding optimistically..."));
    // A running engine is either metering, already recording, or in an unexpected state; only
    // recording returns early.
    if (audioEngine_->isRunning()) {
        if (isMonitoringOnly_) {
            platform::log(QStringLiteral("SpeechManager: Stopping Monitoring to start Recording..."));
            // This also clears monitoringWanted_.
            stopRecording();
        } else if (isRecording_) {
            platform::log(QStringLiteral("SpeechManager: Already recording. Ignoring."));
            return;
        } else {
            platform::log(QStringLiteral("SpeechManager: Engine running but state logic mismatch. Stopping."));
            stopEngine();
        }
    }
    // A new dictation: whatever the one before still delivers is not heard.
    ++taskNumber_;
    // Done after the increment, so a cancelled task's late callback already carries a stale
    // number.
    dropRecognition();
    auto request = newRequest();
    // Only a warning; recording goes ahead and the paste chord may have no effect.
    if (!platform::get<platform::Accessibility>().isProcessTrusted())
        platform::log(QStringLiteral("SpeechManager: WARNING: Accessibility Permissions Missing! Dictation will not paste."));
    // Without a recognizer the tap still appends to the request and meters, but no result ever
    // arrives, so nothing pastes.
    if (speechRecognizer_)
        recognize(request);
    platform::log(QStringLiteral("SpeechManager: Installing Tap with Format: ") + audioEngine_->outputFormat().description());
    installTap(TapKind::pushToTalk);
    audioEngine_->prepare();
    // start returns error text on failure and nothing on success.
    if (const auto error = audioEngine_->start()) {
        platform::log(QStringLiteral("SpeechManager: AudioEngine start failed: ") + *error);
        audioEngine_->removeTap();
        dropRecognition();
        return;
    }
    // State changes only after the engine has started; the failure path leaves the flags as they
    // were.
    setIsRecording(true);
    isMonitoringOnly_ = false;
    setRecognizedText(QString());
    platform::log(QStringLiteral("SpeechManager: Recording Started"));
}

void SpeechManager::handleResult(quint64 task, const std::optional<platform::SpeechRecognitionResult>& result,
    const std::optional<QString>& error)
{
    // A result from any task but the current one is dropped outright.
    if (task != taskNumber_)
        return;
    // A dictation into the field that is over hears nothing more, and never pastes.
    if (task == fieldTask_ && !fieldHandler_)
        return;
    bool isFinal = false;
    if (result) {
        setRecognizedText(result->formattedString);
        isFinal = result->isFinal;
        platform::log(QStringLiteral("SpeechManager: Partial Result: '") + recognizedText_ + QLatin1Char('\''));
    }
    if (error)
        platform::log(QStringLiteral("SpeechManager: Recognition Error: ") + *error);
    if (task == fieldTask_) {
        // Copied so it can still be called after fieldHandler_ is cleared below; a handler that
        // starts a new dictation then finds no field dictation pending.
        const FieldHandler handler = fieldHandler_;
        if (!error && !isFinal) {
            handler(FieldEvent::running, recognizedText_);
            return;
        }
        // After finishFieldDictation the engine is already stopped and this flag is false, so
        // nothing is stopped twice.
        if (isDictatingIntoField_) {
            stopEngine();
        }
        setRequest(nullptr);
        recognitionTask_.reset();
        fieldHandler_ = nullptr;
        setIsDictatingIntoField(false);
        // An error wins over any text: the handler gets failed with an empty string.
        if (error) {
            handler(FieldEvent::failed, QString());
        } else {
            platform::log(QStringLiteral("SpeechManager: Dictated into the search field: '") + recognizedText_ + QLatin1Char('\''));
            handler(FieldEvent::finished, recognizedText_);
        }
        return;
    }
    // Partial push-to-talk results only update recognizedText_.
    if (!error && !isFinal)
        return;
    // Metering the mirror pane started since owns the engine now.
    if (!isMonitoringOnly_) {
        stopEngine();
    }
    setRequest(nullptr);
    recognitionTask_.reset();
    setIsRecording(false);
    // hasPasted_ keeps a second final result from pasting again; empty text never pastes.
    if (isFinal && !recognizedText_.isEmpty() && !hasPasted_) {
        hasPasted_ = true;
        pasteText(recognizedText_);
    }
}

// For push-to-talk, endAudio lets the recognizer deliver its final result later through
// handleResult, which pastes; the task is not cancelled here.
void SpeechManager::stopRecording()
{
    monitoringWanted_ = false;
    // With the engine not running, the flags and the request are left as they are.
    if (!audioEngine_->isRunning())
        return;
    stopEngine();
    if (isMonitoringOnly_) {
        platform::log(QStringLiteral("SpeechManager: Monitor Stopped"));
    } else {
        std::lock_guard lock(requestMutex_);
        if (recognitionRequest_)
            recognitionRequest_->endAudio();
    }
    setIsRecording(false);
    isMonitoringOnly_ = false;
    if (isDictatingIntoField_)
        setIsDictatingIntoField(false);
}

// Called through the engine's stop handler when capture ends without being asked.
void SpeechManager::engineStopped(const QString& error)
{
    platform::log(QStringLiteral("SpeechManager: AudioEngine stopped: ") + error);
    audioEngine_->removeTap();
    if (!isMonitoringOnly_) {
        // The dictation ends as on a release: what was heard still comes out.
        std::lock_guard lock(requestMutex_);
        if (recognitionRequest_)
            recognitionRequest_->endAudio();
    }
    setIsRecording(false);
    isMonitoringOnly_ = false;
    if (isDictatingIntoField_)
        setIsDictatingIntoField(false);
}

// Any running engine is left alone, but monitoringWanted_ still records that metering is wanted.
void SpeechManager::startMonitoring()
{
    monitoringWanted_ = true;
    if (audioEngine_->isRunning())
        return;
    auto& capture = platform::get<Capture>();
    switch (capture.authorizationStatus(Capture::Media::audio)) {
    case Capture::Authorization::notDetermined: {
        QPointer<SpeechManager> self(this);
        // Granted access restarts this method; a refusal does nothing further.
        capture.requestAccess(Capture::Media::audio, [self](bool granted) {
            if (!granted)
                return;
            platform::get<platform::Scheduler>().async([self] {
                // The pane may have gone while the user decided.
                if (self && self->monitoringWanted_)
                    self->startMonitoring();
            });
        });
        return;
    }
    case Capture::Authorization::authorized:
        break;
    default:
        platform::log(QStringLiteral("SpeechManager: Mic Access Denied"));
        return;
    }
    // Set before start so the monitoring tap's buffers are treated as metering only.
    isMonitoringOnly_ = true;
    platform::log(QStringLiteral("SpeechManager: Starting Monitoring..."));
    installTap(TapKind::monitoring);
    audioEngine_->prepare();
    if (const auto error = audioEngine_->start()) {
        platform::log(QStringLiteral("SpeechManager: Monitoring start failed: ") + *error);
        audioEngine_->removeTap();
        isMonitoringOnly_ = false;
        return;
    }
    // Metering is not recording, so the recording flag is cleared.
    setIsRecording(false);
    platform::log(QStringLiteral("SpeechManager: Monitoring Started"));
}

void SpeechManager::pasteText(const QString& text)
{
    platform::log(QStringLiteral("SpeechManager: Attempting to PASTE text: '") + text + QLatin1Char('\''));
    // The text goes out with one trailing space, e.g. "hello" as "hello ".
    platform::get<platform::Pasteboard>().writeString(text + QLatin1Char(' '));
    postPasteChord(platform::shared<platform::Scheduler>(), platform::shared<platform::KeyEvents>(), 0);
}

// ---- dictation into the search field

bool SpeechManager::startFieldDictation(FieldHandler handler)
{
    platform::log(QStringLiteral("SpeechManager: Starting dictation into the search field"));
    // Refuses, returning false, without a recognizer or while push-to-talk is recording.
    if (!speechRecognizer_) {
        platform::log(QStringLiteral("SpeechManager: Cannot dictate into the search field: there is no en-US speech model"));
        return false;
    }
    if (isRecording_) {
        platform::log(QStringLiteral("SpeechManager: Already recording. Ignoring."));
        return false;
    }
    if (audioEngine_->isRunning()) {
        if (isMonitoringOnly_) {
            platform::log(QStringLiteral("SpeechManager: Stopping Monitoring to start Recording..."));
            stopRecording();
        } else {
            stopEngine();
        }
    }
    // Whatever an earlier dictation still owes is not heard.
    ++taskNumber_;
    dropRecognition();
    // Cleared before the start so a failed start leaves no handler behind.
    fieldHandler_ = nullptr;
    auto request = newRequest();
    installTap(TapKind::field);
    audioEngine_->prepare();
    if (const auto error = audioEngine_->start()) {
        platform::log(QStringLiteral("SpeechManager: Cannot dictate into the search field: ") + *error);
        audioEngine_->removeTap();
        setRequest(nullptr);
        return false;
    }
    // Unlike startRecording, recognition begins only after the engine has started, so a failed
    // start leaves no task to cancel.
    recognize(request);
    fieldHandler_ = std::move(handler);
    // fieldTask_ marks which task number belongs to the field, for handleResult.
    fieldTask_ = taskNumber_;
    fieldSilence_ = 0;
    isMonitoringOnly_ = false;
    setRecognizedText(QString());
    setIsDictatingIntoField(true);
    platform::log(QStringLiteral("SpeechManager: Dictating into the search field"));
    return true;
}

void SpeechManager::heardInField(quint64 task, float level, double seconds)
{
    if (task != taskNumber_ || !isDictatingIntoField_)
        return;
    // Quiet buffers add their length; one buffer at or above kSilenceLevel sets the count back to
    // 0. Example: at about 0.021 s per buffer, each quiet buffer adds 0.021.
    fieldSilence_ = level < kSilenceLevel ? fieldSilence_ + seconds : 0;
    // Within a microsecond: buffer lengths in seconds do not add up exactly.
    if (fieldSilence_ < kFieldSilenceSeconds - 1e-6)
        return;
    platform::log(QStringLiteral("SpeechManager: Two seconds of silence end the dictation into the search field"));
    finishFieldDictation();
}

// Ends capture and the audio but keeps fieldHandler_ and the task number, so the final result
// still reaches handleResult and the handler.
void SpeechManager::finishFieldDictation()
{
    if (!isDictatingIntoField_)
        return;
    platform::log(QStringLiteral("SpeechManager: Ending dictation into the search field"));
    stopEngine();
    {
        std::lock_guard lock(requestMutex_);
        if (recognitionRequest_)
            recognitionRequest_->endAudio();
    }
    setIsDictatingIntoField(false);
}

void SpeechManager::cancelFieldDictation()
{
    if (!isDictatingIntoField_ && !fieldHandler_)
        return;
    platform::log(QStringLiteral("SpeechManager: Dictation into the search field cancelled"));
    dropFieldDictation();
}

// Unlike finishFieldDictation, this increments taskNumber_ and cancels recognition, so the handler
// gets no further running, finished or failed event.
void SpeechManager::dropFieldDictation()
{
    if (isDictatingIntoField_) {
        stopEngine();
    }
    ++taskNumber_;
    dropRecognition();
    fieldHandler_ = nullptr;
    if (isDictatingIntoField_)
        setIsDictatingIntoField(false);
}
