#include "camera/MirrorView.h"

#include "camera/CameraManager.h"
#include "platform/Capture.h"

#include <QGraphicsScene>
#include <QPainter>

MirrorView::MirrorView(CameraManager& cameraManager, QGraphicsItem* parent)
    : ui::View(parent), session_(cameraManager.sharedSession())
{
    setObjectName(QStringLiteral("MirrorView"));
    setFlag(ItemHasNoContents, false);
    frame_ = session_->currentFrame();
    handler_ = session_->addFrameHandler([this](const QImage& frame) {
        frame_ = frame;
        if (isOnScreen())
            update();
        else
            stale_ = true;
    });
    cameraManager.start();
}

MirrorView::~MirrorView()
{
    session_->removeFrameHandler(handler_);
}

bool MirrorView::isOnScreen() const
{
    return scene() && isVisible();
}

QVariant MirrorView::itemChange(GraphicsItemChange change, const QVariant& value)
{
    // Shown again: draw the newest frame once.
    if ((change == ItemVisibleHasChanged || change == ItemSceneHasChanged) && stale_ && isOnScreen()) {
        stale_ = false;
        update();
    }
    return ui::View::itemChange(change, value);
}

QRectF MirrorView::fillSource(const QSizeF& picture, const QSizeF& view)
{
    if (picture.isEmpty() || view.isEmpty())
        return {};
    const qreal scale = std::max(view.width() / picture.width(), view.height() / picture.height());
    const QSizeF shown(view.width() / scale, view.height() / scale);
    return QRectF(QPointF((picture.width() - shown.width()) / 2, (picture.height() - shown.height()) / 2), shown);
}

void MirrorView::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    const QRectF bounds = rect();
    const QRectF source = fillSource(frame_.size(), bounds.size());
    if (source.isEmpty()) {
        painter->fillRect(bounds, Qt::black);
        return;
    }
    painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter->drawImage(bounds, frame_, source);
}
