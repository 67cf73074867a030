#include "platform/QtAudioInput.h"

#include "platform/AudioSamples.h"
#include "platform/HandOver.h"
#include "platform/Scheduler.h"

#include <QAudioDevice>
#include <QAudioSource>
#include <QCoreApplication>
#include <QMediaDevices>
#include <QThread>

namespace platform {

QString AudioFormat::description() const
{
    return QStringLiteral("%1 ch, %2 Hz, Float32, deinterleaved").arg(channelCount).arg(sampleRate, 0, 'f', 0);
}

namespace {
// About 40 ms at 48 kHz: two tap buffers per delivery.
constexpr int kDeviceBufferFrames = 2048;
} // namespace

// Lives on the audio thread.
class QtAudioInput::Worker : public QObject {
public:
    using Report = std::function<void(int run, const QString& error)>;

    Worker(std::shared_ptr<Shared> shared, Report report) : shared_(std::move(shared)), report_(std::move(report)) {}

    void begin()
    {
        devices_ = new QMediaDevices(this);
        connect(devices_, &QMediaDevices::audioInputsChanged, this, &Worker::probe);
        probe();
    }

    void probe()
    {
        const QAudioDevice device = QMediaDevices::defaultAudioInput();
        AudioFormat format;
        if (!device.isNull()) {
            const QAudioFormat preferred = device.preferredFormat();
            format = {static_cast<double>(preferred.sampleRate()), preferred.channelCount()};
        }
        std::lock_guard lock(shared_->mutex);
        shared_->format = format;
        shared_->probed = true;
    }

    void prepare()
    {
        if (!devices_)
            begin();
    }

    void startRun(int run)
    {
        prepare();
        stopRun();
        run_ = run;
        const QAudioDevice device = QMediaDevices::defaultAudioInput();
        if (device.isNull()) {
            report_(run, QStringLiteral("No audio input device"));
            return;
        }
        const QAudioFormat format = readingFormat(device);
        format_ = format;
        source_ = new QAudioSource(device, format, this);
        // Left to itself the sound server hands over audio in blocks of about
        // two seconds: the level would jump and the running text lag behind.
        source_->setBufferSize(format.bytesForFrames(kDeviceBufferFrames));
        connect(source_, &QAudioSource::stateChanged, this, [this, run](QAudio::State state) {
            if (run == run_ && state == QAudio::StoppedState && source_ && source_->error() != QAudio::NoError)
                fail(run, audioErrorText(source_->error()));
        });
        QIODevice* io = source_->start();
        if (!io || source_->error() != QAudio::NoError) {
            fail(run, audioErrorText(source_->error() != QAudio::NoError ? source_->error() : QAudio::OpenError));
            return;
        }
        connect(io, &QIODevice::readyRead, this, [this, io, run] {
            if (run == run_)
                read(io);
        });
    }

    void stopRun()
    {
        run_ = 0;
        if (source_) {
            source_->disconnect(this);
            source_->stop();
            source_->deleteLater();
            source_ = nullptr;
        }
        pending_.clear();
    }

    // The device goes while this thread's loop still runs: a source left for
    // the thread's end takes the process down with it.
    void shutdown()
    {
        stopRun();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

private:
    void fail(int run, const QString& error)
    {
        stopRun();
        report_(run, error);
    }

    void read(QIODevice* io)
    {
        if (format_.channelCount() <= 0 || format_.bytesPerFrame() <= 0)
            return;
        deinterleave(io->readAll(), format_, pending_);
        deliver();
    }

    // Cuts what has arrived into buffers of the tap's size.
    void deliver()
    {
        const int channels = format_.channelCount();
        for (;;) {
            std::lock_guard lock(shared_->mutex);
            const int size = std::max(1, shared_->bufferSize);
            if (pending_.empty() || pending_[0].size() < size_t(size))
                return;
            AudioBuffer buffer;
            buffer.format = {static_cast<double>(format_.sampleRate()), channels};
            buffer.frameLength = size;
            buffer.floatChannelData.reserve(size_t(size) * size_t(channels));
            for (auto& channel : pending_) {
                buffer.floatChannelData.insert(buffer.floatChannelData.end(), channel.begin(), channel.begin() + size);
                channel.erase(channel.begin(), channel.begin() + size);
            }
            // Under the lock, so no tap runs once removeTap() has returned.
            if (shared_->tap)
                shared_->tap(buffer);
        }
    }

    std::shared_ptr<Shared> shared_;
    Report report_;
    QMediaDevices* devices_ = nullptr;
    QAudioSource* source_ = nullptr;
    QAudioFormat format_;
    std::vector<std::vector<float>> pending_;
    int run_ = 0;
};

QtAudioInput::QtAudioInput(std::shared_ptr<Scheduler> scheduler) : scheduler_(std::move(scheduler))
{
    worker_ = new Worker(shared_, [this, alive = std::weak_ptr<bool>(alive_), scheduler = scheduler_](int run, const QString& error) {
        scheduler->async([this, alive, run, error] {
            if (alive.lock())
                stoppedByItself(run, error);
        });
    });
    worker_->moveToThread(thread_.thread());
    connect(thread_.thread(), &QThread::finished, worker_, &QObject::deleteLater);
}

QtAudioInput::~QtAudioInput()
{
    removeTap();
    thread_.stop(worker_, [w = worker_] { w->shutdown(); });
}

AudioFormat QtAudioInput::outputFormat() const
{
    std::lock_guard lock(shared_->mutex);
    return shared_->format;
}

bool QtAudioInput::installTap(int bufferSize, Tap tap)
{
    std::lock_guard lock(shared_->mutex);
    if (shared_->tap)
        return false;
    shared_->tap = std::move(tap);
    shared_->bufferSize = bufferSize;
    return true;
}

void QtAudioInput::removeTap()
{
    std::lock_guard lock(shared_->mutex);
    shared_->tap = nullptr;
}

bool QtAudioInput::hasTap() const
{
    std::lock_guard lock(shared_->mutex);
    return static_cast<bool>(shared_->tap);
}

void QtAudioInput::prepare()
{
    postTo(worker_, [w = worker_] { w->prepare(); });
}

std::optional<QString> QtAudioInput::start()
{
    if (running_)
        return std::nullopt;
    {
        std::lock_guard lock(shared_->mutex);
        if (shared_->probed && !shared_->format.isValid())
            return QStringLiteral("No audio input device");
    }
    running_ = true;
    const int run = ++run_;
    postTo(worker_, [w = worker_, run] { w->startRun(run); });
    return std::nullopt;
}

void QtAudioInput::stop()
{
    if (!running_)
        return;
    running_ = false;
    postTo(worker_, [w = worker_] { w->stopRun(); });
}

void QtAudioInput::stoppedByItself(int run, const QString& error)
{
    // A run that was stopped or replaced meanwhile is no news.
    if (!running_ || run != run_)
        return;
    running_ = false;
    if (stopHandler_)
        stopHandler_(error);
}

} // namespace platform
