#include "box/FileThumbnailView.h"

#include "platform/Paths.h"
#include "platform/Platform.h"
#include "platform/Workspace.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

FileThumbnailView::FileThumbnailView(const QUrl& url, QGraphicsItem* parent)
    : ui::View(parent), url_(url), path_(platform::localPath(url))
{
    setObjectName(QStringLiteral("FileThumbnailView"));
    setFlag(ItemHasNoContents, false);
    ThumbnailCache& cache = ThumbnailCache::shared();
    const ThumbnailCache::Preview known = cache.request(path_);
    icon_ = platform::get<platform::Workspace>().iconForFile(url_.toLocalFile(), known.folder, ThumbnailCache::side);
    folder_ = known.folder;
    image_ = known.image;
    connect(&cache, &ThumbnailCache::loaded, this, &FileThumbnailView::loaded);
}

void FileThumbnailView::show(const ThumbnailCache::Preview& preview)
{
    if (preview.folder != folder_) {
        folder_ = preview.folder;
        icon_ = platform::get<platform::Workspace>().iconForFile(url_.toLocalFile(), folder_, ThumbnailCache::side);
    }
    image_ = preview.image;
    update();
}

void FileThumbnailView::loaded(const QByteArray& path)
{
    if (path != path_)
        return;
    // The look this view asked for has answered; hearing every other row's would cost each row a call per row.
    disconnect(&ThumbnailCache::shared(), &ThumbnailCache::loaded, this, &FileThumbnailView::loaded);
    show(ThumbnailCache::shared().known(path_));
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
