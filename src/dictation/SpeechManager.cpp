#include "dictation/SpeechManager.h"

#include "platform/Accessibility.h"
#include "platform/Capture.h"
#include "platform/Log.h"
#include "platform/Platform.h"
#include "platform/Scheduler.h"

#include <QPointer>

using platform::Capture;

SpeechManager::SpeechManager()
{
    platform::log(QStringLiteral("SpeechManager: Initializing..."));
    if (!hasRecognizer_)
        platform::log(QStringLiteral("SpeechManager: speechRecognizer is nil!"));
    checkAudioAuth();
    platform::log(QStringLiteral("SpeechManager: Init complete."));
}

SpeechManager::~SpeechManager() = default;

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
        capture.requestAccess(Capture::Media::audio, [self](bool granted) {
            platform::get<platform::Scheduler>().async([self, granted] {
                if (self)
                    self->setIsAuthorized(granted);
            });
        });
        break;
    }
    default:
        setIsAuthorized(false);
        break;
    }
}

std::optional<QString> SpeechManager::startEngine()
{
    return QStringLiteral("no audio input engine");
}

void SpeechManager::startRecording()
{
    platform::log(QStringLiteral("SpeechManager: startRecording called"));
    hasPasted_ = false;
    if (!isAuthorized_)
        platform::log(QStringLiteral("SpeechManager: Auth unknown, proceeding optimistically..."));
    if (engineRunning_) {
        if (isMonitoringOnly_) {
            platform::log(QStringLiteral("SpeechManager: Stopping Monitoring to start Recording..."));
            stopRecording();
        } else if (isRecording_) {
            platform::log(QStringLiteral("SpeechManager: Already recording. Ignoring."));
            return;
        } else {
            platform::log(QStringLiteral("SpeechManager: Engine running but state logic mismatch. Stopping."));
            engineRunning_ = false;
        }
    }
    if (!platform::get<platform::Accessibility>().isProcessTrusted())
        platform::log(QStringLiteral("SpeechManager: WARNING: Accessibility Permissions Missing! Dictation will not paste."));
    if (const auto error = startEngine()) {
        platform::log(QStringLiteral("SpeechManager: AudioEngine start failed: ") + *error);
        return;
    }
    engineRunning_ = true;
    setIsRecording(true);
    isMonitoringOnly_ = false;
    setRecognizedText(QString());
    platform::log(QStringLiteral("SpeechManager: Recording Started"));
}

void SpeechManager::startMonitoring()
{
    if (engineRunning_)
        return;
    auto& capture = platform::get<Capture>();
    switch (capture.authorizationStatus(Capture::Media::audio)) {
    case Capture::Authorization::notDetermined: {
        QPointer<SpeechManager> self(this);
        capture.requestAccess(Capture::Media::audio, [self](bool granted) {
            if (!granted)
                return;
            platform::get<platform::Scheduler>().async([self] {
                if (self)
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
    isMonitoringOnly_ = true;
    platform::log(QStringLiteral("SpeechManager: Starting Monitoring..."));
    if (const auto error = startEngine()) {
        platform::log(QStringLiteral("SpeechManager: Monitoring start failed: ") + *error);
        return;
    }
    engineRunning_ = true;
    setIsRecording(false);
    platform::log(QStringLiteral("SpeechManager: Monitoring Started"));
}

void SpeechManager::stopRecording()
{
    if (!engineRunning_)
        return;
    engineRunning_ = false;
    if (isMonitoringOnly_)
        platform::log(QStringLiteral("SpeechManager: Monitor Stopped"));
    setIsRecording(false);
    isMonitoringOnly_ = false;
}
