#pragma once

#include <QObject>
#include <QString>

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
// pasted into the frontmost application, and level-only metering for the
// mirror pane.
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

    void checkAudioAuth();
    void checkAuthorization(bool autoStart = false);
    void startRecording();
    void startMonitoring();
    void stopRecording();
    void pasteText(const QString& text);

    // The level of a buffer's channel 0: 0 at -50 dB or less, 1 at full scale;
    // silence and buffers without samples give 0.
    static float level(const platform::AudioBuffer& buffer);

Q_SIGNALS:
    void changed();
    void recognizedTextChanged();
    void audioLevelChanged();
    void isRecordingChanged();
    void isAuthorizedChanged();

private:
    // The tap of either mode, on the audio thread.
    void tap(const platform::AudioBuffer& buffer, bool dictation);
    void installTap(bool dictation);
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
