#pragma once

#include "box/ThumbnailCache.h"
#include "ui/View.h"

#include <QByteArray>
#include <QImage>
#include <QUrl>

// The small preview of a box file in the frame its row gives it: the image
// itself, scaled to fill and cut to the frame, for a file that decodes as an
// image (whatever its name says), else the desktop's icon for the file,
// scaled to fit; both with corners of radius 3. Nothing of the file is read
// on the main thread: the icon, chosen by the name, shows at once, and what
// a look at the file brings (a folder's icon, the image) follows; a file on
// a share that does not answer keeps its icon.
class FileThumbnailView : public ui::View {
    Q_OBJECT
public:
    explicit FileThumbnailView(const QUrl& url, QGraphicsItem* parent = nullptr);

    const QUrl& url() const { return url_; }
    bool showsImage() const { return !image_.isNull(); }
    // What the preview shows now, for a drag image.
    QImage picture() const { return showsImage() ? image_ : icon_; }

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    void show(const ThumbnailCache::Preview& preview);
    void loaded(const QByteArray& path);

    QUrl url_;
    QByteArray path_;
    bool folder_ = false;
    QImage image_;
    QImage icon_;
};
