#include "box/FileThumbnailView.h"

#include "box/ThumbnailCache.h"
#include "platform/Platform.h"
#include "platform/Workspace.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

FileThumbnailView::FileThumbnailView(const QUrl& url, QGraphicsItem* parent) : ui::View(parent), url_(url)
{
    setObjectName(QStringLiteral("FileThumbnailView"));
    setFlag(ItemHasNoContents, false);
    const QString path = url.toLocalFile();
    icon_ = platform::get<platform::Workspace>().iconForFile(path, ThumbnailCache::side);
    ThumbnailCache& cache = ThumbnailCache::shared();
    key_ = ThumbnailCache::keyFor(path);
    const ThumbnailCache::Preview preview = cache.request(path);
    if (preview.state == ThumbnailCache::State::loading)
        connect(&cache, &ThumbnailCache::loaded, this, &FileThumbnailView::loaded);
    else
        image_ = preview.image;
}

void FileThumbnailView::loaded(const QString& key)
{
    if (key != key_)
        return;
    disconnect(&ThumbnailCache::shared(), &ThumbnailCache::loaded, this, &FileThumbnailView::loaded);
    const ThumbnailCache::Preview preview = ThumbnailCache::shared().request(url_.toLocalFile());
    image_ = preview.image;
    update();
}

void FileThumbnailView::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    const QRectF box = contentRect();
    const QImage& shown = showsImage() ? image_ : icon_;
    if (shown.isNull() || box.isEmpty())
        return;
    const QSizeF source = shown.size();
    const qreal scale = showsImage() ? std::max(box.width() / source.width(), box.height() / source.height())
                                     : std::min(box.width() / source.width(), box.height() / source.height());
    const QSizeF drawn = source * scale;
    const QRectF target(box.center().x() - drawn.width() / 2, box.center().y() - drawn.height() / 2, drawn.width(),
        drawn.height());
    QPainterPath clip;
    clip.addRoundedRect(box, 3, 3);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->setClipPath(clip, Qt::IntersectClip);
    painter->drawImage(target, shown);
    painter->restore();
}
