/*
 * Shows artwork or a placeholder inside a centring ZStack, swapping in a fresh subview only when
 * the image's cache key or the image/placeholder choice changes.
 */
#include "media/ArtworkView.h"

#include "ui/Image.h"

ArtworkView::ArtworkView(qreal cornerRadius, std::function<ui::View*()> makePlaceholder, const QString& namePrefix,
    QGraphicsItem* parent)
    : ui::ZStack(Qt::AlignCenter, parent), cornerRadius_(cornerRadius), makePlaceholder_(std::move(makePlaceholder)),
      namePrefix_(namePrefix)
{
    setFlexible(true, true);
}

void ArtworkView::show(const std::optional<QImage>& art)
{
    // No image takes key 0; key_ starting at −1 and content_ at null make the first call always
    // build.
    const qint64 key = art ? art->cacheKey() : 0;
    if (content_ && key == key_)
        return;
    key_ = key;
    // The old view is removed before the new one is added, so exactly one child shows.
    if (content_)
        removeSubview(content_);
    if (art) {
        content_ = new ui::Image(*art, cornerRadius_);
        content_->setObjectName(namePrefix_ + QStringLiteral("artworkImage"));
    } else {
        content_ = makePlaceholder_();
        content_->setObjectName(namePrefix_ + QStringLiteral("artworkPlaceholder"));
    }
    content_->setFlexible(true, true);
    // Placeholder views come from makePlaceholder_ on each rebuild.
    showsImage_ = art.has_value();
    addSubview(content_);
}
