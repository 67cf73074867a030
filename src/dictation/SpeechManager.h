#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace platform {
class AudioInput;
struct AudioBuffer;
class SpeechAudioBufferRecognitionRequest;
class SpeechRecognitionTask;
class SpeechRecognizer;
struct SpeechRecognitionResult;
} // namespace platform

// The dictation service: push-to-talk recording whose recognised text is
// pasted into the frontmost application, dictation into the panel's search
// field (the desktop has no dictation of its own behind the field's
// microphone), and level-only metering for the mirror pane.
class SpeechManager : public QObject {
    Q_OBJECT
public:
    SpeechManager();
    ~SpeechManager() override;

    QString recognizedText() const { return recognizedText_; }
    void setRecognizedText(const QString& value);
    float audioLevel() const { return audioLevel_; }
    void setAudioLevel(float value);
    bool isRecording() const { return isRecording_; }
    void setIsRecording(bool value);
    bool isAuthorized() const { return isAuthorized_; }
    void setIsAuthorized(bool value);
    // Listening for the search field (false once its audio has ended).
    bool isDictatingIntoField() const { return isDictatingIntoField_; }
    void setIsDictatingIntoField(bool value);

    void checkAudioAuth();
    void checkAuthorization(bool autoStart = false);
    void startRecording();
    void startMonitoring();
    void stopRecording();
    void pasteText(const QString& text);

    // Dictation into the search field: what is heard goes to the handler as
    // running text, then once as the final text, or as a failure; nothing is
    // pasted. It ends on finishFieldDictation(), after two seconds of silence
    // or when push-to-talk takes the microphone.
    enum class FieldEvent { running, finished, failed };
    using FieldHandler = std::function<void(FieldEvent event, const QString& text)>;
    // False, with a log line, when it cannot start (no speech model, no
    // microphone, push-to-talk under way); the handler then hears nothing.
    bool startFieldDictation(FieldHandler handler);
    // The audio ends; the final text follows.
    void finishFieldDictation();
    // No more text comes, listening or not.
    void cancelFieldDictation();
    // Silence this long, below kSilenceLevel, ends a dictation into the field.
    static constexpr double kFieldSilenceSeconds = 2.0;
    // The level of -40 dB.
    static constexpr float kSilenceLevel = 0.2f;

    // The level of a buffer's channel 0: 0 at -50 dB or less, 1 at full scale;
    // silence and buffers without samples give 0.
    static float level(const platform::AudioBuffer& buffer);

Q_SIGNALS:
    void changed();
    void recognizedTextChanged();
    void audioLevelChanged();
    void isRecordingChanged();
    void isAuthorizedChanged();
    void isDictatingIntoFieldChanged();

private:
    enum class TapKind { monitoring, pushToTalk, field };
    // The tap of each mode, on the audio thread.
    void tap(const platform::AudioBuffer& buffer, TapKind kind, quint64 task);
    void installTap(TapKind kind);
    // On the main thread, per buffer of a dictation into the field.
    void heardInField(quint64 task, float level, double seconds);
    // Ends a dictation into the field without a word, listening or finishing.
    void dropFieldDictation();
    std::shared_ptr<platform::SpeechAudioBufferRecognitionRequest> newRequest();
    // Recognises the request for the current dictation: answers for an older one go unheard.
    void recognize(const std::shared_ptr<platform::SpeechAudioBufferRecognitionRequest>& request);
    // The microphone stops and its tap goes.
    void stopEngine();
    void handleResult(quint64 task, const std::optional<platform::SpeechRecognitionResult>& result,
        const std::optional<QString>& error);
    void engineStopped(const QString& error);
    // Ends the current dictation's request and task without a result.
    void dropRecognition();
    void setRequest(std::shared_ptr<platform::SpeechAudioBufferRecognitionRequest> request);

    QString recognizedText_;
    float audioLevel_ = 0;
    bool isRecording_ = false;
    bool isAuthorized_ = false;
    bool hasPasted_ = false;
    bool isMonitoringOnly_ = false;
    bool isDictatingIntoField_ = false;
    // The handler of the field's task, while its text may still come.
    FieldHandler fieldHandler_;
    quint64 fieldTask_ = 0;
    // Seconds of audio below kSilenceLevel since the last louder buffer.
    double fieldSilence_ = 0;
    // The mirror pane still wants the level: a late microphone answer starts
    // metering only while this holds.
    bool monitoringWanted_ = false;
    std::shared_ptr<platform::SpeechRecognizer> speechRecognizer_;
    // Read by the tap on the audio thread.
    std::mutex requestMutex_;
    std::shared_ptr<platform::SpeechAudioBufferRecognitionRequest> recognitionRequest_;
    std::shared_ptr<platform::SpeechRecognitionTask> recognitionTask_;
    // Numbers the recognition tasks; results of any but the current one are dropped.
    quint64 taskNumber_ = 0;
    std::shared_ptr<platform::AudioInput> audioEngine_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
