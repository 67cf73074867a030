#pragma once

#include <QObject>
#include <QString>

#include <optional>

// The dictation service: push-to-talk recording whose recognised text is
// pasted into the frontmost application, and level-only metering for the
// mirror pane. Until the desktop's recogniser and audio engine are wired in,
// no engine starts and every start takes the failure path.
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
    void startRecording();
    void startMonitoring();
    void stopRecording();

Q_SIGNALS:
    void changed();
    void recognizedTextChanged();
    void audioLevelChanged();
    void isRecordingChanged();
    void isAuthorizedChanged();

private:
    // Starts the audio engine; the error text when it does not start.
    std::optional<QString> startEngine();

    QString recognizedText_;
    float audioLevel_ = 0;
    bool isRecording_ = false;
    bool isAuthorized_ = false;
    bool hasPasted_ = false;
    bool isMonitoringOnly_ = false;
    bool engineRunning_ = false;
    bool hasRecognizer_ = false;
};
