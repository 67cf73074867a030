#pragma once

#include "platform/SpeechRecognizer.h"

#include <QString>

#include <condition_variable>
#include <memory>
#include <thread>

namespace platform {

class Scheduler;

// US English recognition with pocketsphinx and its en-US model. The decoder
// is loaded and run on a thread of its own, for one task at a time, the
// newest. Partial results follow the decoder's running hypothesis; the end of
// a request's audio ends the utterance and its final hypothesis is the final
// result. A long request is decoded as several utterances, cut where the
// decoder heard a pause, so that the final result comes as soon after the
// end of the audio as for a short one.
class PocketsphinxRecognizer : public SpeechRecognizer, public std::enable_shared_from_this<PocketsphinxRecognizer> {
public:
    // Debian's model folder.
    static QString defaultModelFolder();
    // The files of the model that must be there, relative to its folder.
    static QStringList modelFiles();

    // Null, with a log line naming the file, when the model is not all readable.
    static std::shared_ptr<PocketsphinxRecognizer> open(const QString& modelFolder, std::shared_ptr<Scheduler> scheduler);
    ~PocketsphinxRecognizer() override;

    std::shared_ptr<SpeechRecognitionTask> recognitionTask(
        std::shared_ptr<SpeechAudioBufferRecognitionRequest> request, SpeechRecognitionHandler handler) override;

    class Task;

private:
    PocketsphinxRecognizer(QString modelFolder, std::shared_ptr<Scheduler> scheduler);
    void run();
    void wake();

    QString modelFolder_;
    std::shared_ptr<Scheduler> scheduler_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::shared_ptr<Task> current_;
    bool quit_ = false;
    std::thread thread_;
};

// The en-US recogniser when its model is installed.
class PocketsphinxRecognizers : public SpeechRecognizers {
public:
    PocketsphinxRecognizers(std::shared_ptr<Scheduler> scheduler, QString modelFolder = PocketsphinxRecognizer::defaultModelFolder())
        : scheduler_(std::move(scheduler)), modelFolder_(std::move(modelFolder))
    {
    }
    std::shared_ptr<SpeechRecognizer> recognizer(const QString& localeIdentifier) override;

private:
    std::shared_ptr<Scheduler> scheduler_;
    QString modelFolder_;
};

} // namespace platform
