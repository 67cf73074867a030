#include "box/ThumbnailCache.h"

#include "platform/ImageCodec.h"
#include "platform/Platform.h"
#include "platform/Scheduler.h"

#include <QFile>
#include <QPointer>

#include <algorithm>

#include <sys/stat.h>

ThumbnailCache& ThumbnailCache::shared()
{
    static ThumbnailCache* cache = new ThumbnailCache;
    return *cache;
}

QString ThumbnailCache::keyFor(const QString& path)
{
    // stat only: it never waits on what the file is (a pipe, a device).
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return path + QStringLiteral("\n-");
    return QStringLiteral("%1\n%2.%3.%4").arg(path).arg(st.st_mtim.tv_sec).arg(st.st_mtim.tv_nsec).arg(st.st_size);
}

ThumbnailCache::Preview ThumbnailCache::request(const QString& path)
{
    const QString key = keyFor(path);
    if (const Preview* known = previews_.object(key))
        return *known;
    if (loading_.contains(key))
        return {};
    loading_.insert(key);
    queue_.append({key, path});
    startNext();
    return {};
}

void ThumbnailCache::startNext()
{
    if (running_ >= decoders || queue_.isEmpty())
        return;
    ++running_;
    // Plain names: clang 14 cannot capture structured bindings.
    const auto next = queue_.takeFirst();
    const auto key = next.first;
    const auto path = next.second;
    std::shared_ptr<platform::Scheduler> scheduler = platform::shared<platform::Scheduler>();
    scheduler->background([self = QPointer<ThumbnailCache>(this), scheduler, path, key] {
        std::optional<QImage> image = platform::decodeThumbnail(path, side);
        scheduler->async([self, key, image = std::move(image)] {
            if (!self)
                return;
            self->running_ = std::max(0, self->running_ - 1);
            self->loading_.remove(key);
            self->previews_.insert(key, new Preview{image ? State::image : State::none, image.value_or(QImage())});
            Q_EMIT self->loaded(key);
            self->startNext();
        });
    });
    startNext();
}

void ThumbnailCache::clear()
{
    previews_.clear();
    loading_.clear();
    queue_.clear();
    running_ = 0;
}
