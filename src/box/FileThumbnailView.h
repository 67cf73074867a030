#pragma once

#include "ui/View.h"

#include <QImage>
#include <QUrl>

// The small preview of a box file in the frame its row gives it: the image
// itself, scaled to fill and cut to the frame, for a file that decodes as an
// image (whatever its name says), else the desktop's icon for the file,
// scaled to fit; both with corners of radius 3. The image is decoded off the
// main thread; the icon shows until it arrives.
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
    void loaded(const QString& key);

    QUrl url_;
    QString key_;
    QImage image_;
    QImage icon_;
};
