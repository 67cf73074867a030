#pragma once

#include "ui/ZStack.h"

#include <QImage>

#include <functional>
#include <optional>

// The playing track's artwork, filling the room its owner frames: the image
// scaled to fill (the overflow cut, the corners rounded), or the owner's
// placeholder while there is none. What it shows is rebuilt only when the
// image itself changes.
class ArtworkView : public ui::ZStack {
    Q_OBJECT
public:
    // The image and the placeholder are named by the prefix followed by
    // "artworkImage" and "artworkPlaceholder".
    ArtworkView(qreal cornerRadius, std::function<ui::View*()> makePlaceholder, const QString& namePrefix = {},
        QGraphicsItem* parent = nullptr);

    void show(const std::optional<QImage>& art);
    bool showsImage() const { return showsImage_; }

private:
    qreal cornerRadius_;
    std::function<ui::View*()> makePlaceholder_;
    QString namePrefix_;
    ui::View* content_ = nullptr;
    qint64 key_ = -1;
    bool showsImage_ = false;
};
