#include "box/ThumbnailCache.h"

#include "platform/ImageCodec.h"
#include "platform/Platform.h"
#include "platform/Scheduler.h"

#include <QFile>
#include <QPointer>

#include <utility>

#include <sys/stat.h>

// One look at a file, as the main thread follows it.
struct ThumbnailCache::Look {
    bool answered = false;
    // Its place among the decoders is free again (answered, or waited for long enough).
    bool released = false;
    platform::TimerHandle patience;
};

namespace {

QString keyOf(const QByteArray& path, const struct stat* st)
{
    const QString name = QFile::decodeName(path);
    if (!st)
        return name + QStringLiteral("\n-");
    return QStringLiteral("%1\n%2.%3.%4").arg(name).arg(st->st_mtim.tv_sec).arg(st->st_mtim.tv_nsec).arg(st->st_size);
}

} // namespace

ThumbnailCache& ThumbnailCache::shared()
{
    static ThumbnailCache* cache = new ThumbnailCache;
    return *cache;
}

QString ThumbnailCache::keyFor(const QByteArray& path)
{
    // stat only: it never waits on what the file is (a pipe, a device).
    struct stat st {};
    return keyOf(path, ::stat(path.constData(), &st) == 0 ? &st : nullptr);
}

ThumbnailCache::Preview ThumbnailCache::known(const QByteArray& path) const
{
    const Known* known = known_.object(path);
    return known ? known->preview : Preview{};
}

ThumbnailCache::Preview ThumbnailCache::request(const QByteArray& path)
{
    if (!looking_.contains(path)) {
        looking_.insert(path);
        queue_.append(path);
        startNext();
    }
    return known(path);
}

void ThumbnailCache::startNext()
{
    std::shared_ptr<platform::Scheduler> scheduler = platform::shared<platform::Scheduler>();
    while (running_ < decoders && !queue_.isEmpty()) {
        ++running_;
        const QByteArray path = queue_.takeFirst();
        const Known* known = known_.object(path);
        const QString knownKey = known ? known->key : QString();
        auto look = std::make_shared<Look>();
        QPointer<ThumbnailCache> self(this);
        const int generation = generation_;
        // A thread of its own: a look at a share that hangs never returns, and
        // must hold no worker of the pool nor the application's end.
        scheduler->detached([self, scheduler, path, knownKey, look, generation] {
            struct stat st {};
            const bool found = ::stat(path.constData(), &st) == 0;
            const bool folder = found && S_ISDIR(st.st_mode);
            const QString key = keyOf(path, found ? &st : nullptr);
            std::optional<QImage> image;
            const bool decode = !folder && key != knownKey;
            if (decode)
                image = platform::decodeThumbnail(path, side);
            scheduler->async([self, path, folder, key, image = std::move(image), decode, look, generation] {
                if (!self || generation != self->generation_)
                    return;
                look->answered = true;
                look->patience.cancel();
                if (!std::exchange(look->released, true))
                    --self->running_;
                self->looking_.remove(path);
                self->answered(path, folder, key, image, decode);
                self->startNext();
            });
        });
        look->patience = scheduler->after(answerSeconds, [self, look, generation] {
            if (!self || generation != self->generation_ || look->answered || std::exchange(look->released, true))
                return;
            --self->running_;
            self->startNext();
        });
    }
}

void ThumbnailCache::answered(
    const QByteArray& path, bool folder, const QString& key, std::optional<QImage> image, bool decoded)
{
    auto* next = new Known;
    if (const Known* known = known_.object(path))
        *next = *known;
    next->preview.folder = folder;
    if (decoded) {
        next->key = key;
        next->preview.state = image ? State::image : State::none;
        next->preview.image = image.value_or(QImage());
    } else if (folder) {
        next->key = key;
        next->preview.state = State::none;
        next->preview.image = QImage();
    }
    known_.insert(path, next);
    Q_EMIT loaded(path);
}

void ThumbnailCache::clear()
{
    ++generation_;
    known_.clear();
    looking_.clear();
    queue_.clear();
    running_ = 0;
}
