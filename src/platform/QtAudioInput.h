#pragma once

#include "platform/AudioInput.h"
#include "platform/WorkerThread.h"

#include <QObject>

#include <memory>
#include <mutex>

namespace platform {

class Scheduler;

// The default audio input through Qt Multimedia, run on a thread of its own:
// the device is looked up, opened and read there, so an audio server that is
// slow or missing never holds up the main thread. What the device delivers,
// in whatever sample format, reaches the tap as float buffers of the size asked.
// The audio back end loads with the first start, so the format is known from
// then on.
class QtAudioInput : public QObject, public AudioInput {
    Q_OBJECT
public:
    explicit QtAudioInput(std::shared_ptr<Scheduler> scheduler);
    ~QtAudioInput() override;

    AudioFormat outputFormat() const override;
    bool installTap(int bufferSize, Tap tap) override;
    void removeTap() override;
    bool hasTap() const override;
    // Loads the audio back end and learns the input's format, on the audio thread.
    void prepare() override;
    std::optional<QString> start() override;
    void stop() override;
    bool isRunning() const override { return running_; }
    void setStopHandler(std::function<void(const QString&)> handler) override { stopHandler_ = std::move(handler); }

    class Worker;
    // Shared with the audio thread.
    struct Shared {
        mutable std::mutex mutex;
        Tap tap;
        int bufferSize = 1024;
        AudioFormat format;
        bool probed = false;
    };

private:
    void stoppedByItself(int run, const QString& error);

    std::shared_ptr<Scheduler> scheduler_;
    std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    WorkerThread thread_{QStringLiteral("audio")};
    Worker* worker_ = nullptr;
    bool running_ = false;
    int run_ = 0;
    std::function<void(const QString&)> stopHandler_;
};

} // namespace platform
