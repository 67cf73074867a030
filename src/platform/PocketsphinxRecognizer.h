#pragma once

#include "platform/SpeechRecognizer.h"

#include <QString>

#include <functional>
#include <memory>
#include <thread>

namespace platform {

class Scheduler;

// US English recognition with pocketsphinx and its en-US model. The decoder
// is loaded and run on a thread of its own, for one task at a time, the
// newest. The model takes tens of megabytes: it loads when prepare() asks for
// it or when a task's first audio arrives, which waits in the request
// meanwhile, so no word is lost; a task that ends without audio needs no
// model. Partial results follow the decoder's running hypothesis; the end of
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

    // The loaded model; null when it could not be loaded.
    struct Decoder;
    using Loader = std::function<std::shared_ptr<Decoder>(const QString& modelFolder)>;
    // The loader used by default: pocketsphinx reads the model.
    static std::shared_ptr<Decoder> loadModel(const QString& modelFolder);

    // Null, with a log line naming the file, when the model is not all
    // readable. The model loads on the decoder's thread, with pocketsphinx
    // unless another loader is given.
    static std::shared_ptr<PocketsphinxRecognizer> open(
        const QString& modelFolder, std::shared_ptr<Scheduler> scheduler, Loader load = {});
    // Never waits for a model still loading: that takes seconds and cannot be
    // cut short, so the thread finishes it alone and then ends.
    ~PocketsphinxRecognizer() override;

    std::shared_ptr<SpeechRecognitionTask> recognitionTask(
        std::shared_ptr<SpeechAudioBufferRecognitionRequest> request, SpeechRecognitionHandler handler) override;
    void prepare() override;

    class Task;

private:
    // What the decoder's thread shares with the recognizer; the thread holds
    // it too, so it may outlive the recognizer.
    struct State;

    explicit PocketsphinxRecognizer(std::shared_ptr<Scheduler> scheduler);
    static void run(const std::shared_ptr<State>& state, const QString& modelFolder, const Loader& load);
    void wake();

    std::shared_ptr<Scheduler> scheduler_;
    std::shared_ptr<State> state_;
    std::thread thread_;
};

// The en-US recogniser when its model is installed.
class PocketsphinxRecognizers : public SpeechRecognizers {
public:
    PocketsphinxRecognizers(std::shared_ptr<Scheduler> scheduler,
        QString modelFolder = PocketsphinxRecognizer::defaultModelFolder(), PocketsphinxRecognizer::Loader load = {})
        : scheduler_(std::move(scheduler)), modelFolder_(std::move(modelFolder)), load_(std::move(load))
    {
    }
    std::shared_ptr<SpeechRecognizer> recognizer(const QString& localeIdentifier) override;
    void expectDictation() override;

private:
    std::shared_ptr<Scheduler> scheduler_;
    QString modelFolder_;
    PocketsphinxRecognizer::Loader load_;
    bool expected_ = false;
    std::vector<std::weak_ptr<PocketsphinxRecognizer>> made_;
};

} // namespace platform
