#pragma once

#include "ui/View.h"

#include <QImage>

#include <memory>

class CameraManager;

namespace platform {
class Capture;
}

// The live camera picture: the session's newest frame filling the view (aspect
// fill, cropped), on black while there is none. It starts the session when
// made and never stops it; frames that arrive while it is hidden are kept but
// not drawn.
class MirrorView : public ui::View {
    Q_OBJECT
public:
    explicit MirrorView(CameraManager& cameraManager, QGraphicsItem* parent = nullptr);
    ~MirrorView() override;

    const QImage& frame() const { return frame_; }
    // The part of a picture of the given size that aspect fill shows in the view.
    static QRectF fillSource(const QSizeF& picture, const QSizeF& view);

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;

private:
    bool isOnScreen() const;

    std::shared_ptr<platform::Capture> session_;
    int handler_ = 0;
    QImage frame_;
    bool stale_ = false;
};
