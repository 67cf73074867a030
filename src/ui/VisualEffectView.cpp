#include "ui/VisualEffectView.h"

#include "ui/Blit.h"

#include <QPainter>
#include <QStyleOptionGraphicsItem>

#include <cmath>

namespace {
bool blurBehind = false;
}

VisualEffectView::VisualEffectView(Material material, BlendingMode blendingMode, QGraphicsItem* parent)
    : ui::View(parent), material_(material), blendingMode_(blendingMode)
{
    setObjectName(QStringLiteral("VisualEffectView"));
    setFlag(ItemHasNoContents, false);
    setFlag(ItemUsesExtendedStyleOption, true);
}

VisualEffectView::~VisualEffectView()
{
    leaveSceneIndex();
}

void VisualEffectView::update(Material material, BlendingMode blendingMode)
{
    material_ = material;
    blendingMode_ = blendingMode;
    update();
}

void VisualEffectView::setBehindWindowBlur(bool available)
{
    blurBehind = available;
}

bool VisualEffectView::behindWindowBlur()
{
    return blurBehind;
}

QColor VisualEffectView::fillColor() const
{
    // The dark HUD material: lighter where the desktop's blur shows through.
    const bool blurred = blendingMode_ == BlendingMode::behindWindow && blurBehind;
    return blurred ? QColor(16, 16, 18, 200) : QColor(12, 12, 12, 240);
}

void VisualEffectView::setOutline(PathFunction outline)
{
    outline_ = std::move(outline);
    outlineChanged();
}

void VisualEffectView::outlineChanged()
{
    ++revision_;
    prepareGeometryChange();
    update();
}

void VisualEffectView::setShadow(const ui::Shadow& shadow)
{
    if (shadow_ == shadow)
        return;
    prepareGeometryChange();
    shadow_ = shadow;
    ++revision_;
    update();
}

QPainterPath VisualEffectView::outline() const
{
    if (outline_)
        return outline_(rect());
    QPainterPath p;
    p.addRect(rect());
    return p;
}

QPainterPath VisualEffectView::shape() const
{
    return outline();
}

QRectF VisualEffectView::boundingRect() const
{
    const qreal reach = shadow_.isNone() ? 0 : shadow_.reach();
    return outline().boundingRect().united(rect()).adjusted(-reach, -reach, reach, reach);
}

void VisualEffectView::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget*)
{
    const QPainterPath path = outline();
    if (path.isEmpty())
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    const QColor color = fillColor();
    const auto draw = [&](QPainter* p) {
        if (!shadow_.isNone())
            shadow_.paint(p, path.boundingRect(), revision_, [&](QPainter* mask) { mask->fillPath(path, Qt::black); });
        p->fillPath(path, color);
    };
    const QTransform device = painter->deviceTransform();
    if (device.type() > QTransform::TxScale || device.m11() <= 0 || device.m22() <= 0) {
        draw(painter);
        return;
    }
    // A visualizer frame repaints a strip sixty times a second: shadow and
    // fill are drawn once into an image in device pixels and each repaint
    // copies the strip, so no frame flattens the outline or blends the shadow
    // again. Every repaint copies from the one image, so a strip shows the
    // same pixels a whole repaint does.
    const QPointF origin(std::floor(device.dx()), std::floor(device.dy()));
    const QTransform toPixels = QTransform::fromScale(device.m11(), device.m22())
        * QTransform::fromTranslate(device.dx() - origin.x(), device.dy() - origin.y());
    const QRect pixels = toPixels.mapRect(boundingRect()).toAlignedRect();
    if (fill_.isNull() || fillRevision_ != revision_ || fillTransform_ != toPixels || fillColor_ != color || fillPixels_ != pixels) {
        fill_ = QImage(pixels.size(), QImage::Format_ARGB32_Premultiplied);
        fill_.fill(Qt::transparent);
        QPainter p(&fill_);
        p.setRenderHint(QPainter::Antialiasing);
        p.translate(-pixels.topLeft());
        p.setTransform(toPixels, true);
        draw(&p);
        fillRevision_ = revision_;
        fillTransform_ = toPixels;
        fillColor_ = color;
        fillPixels_ = pixels;
    }
    QRect source = fill_.rect();
    if (option) {
        // Only the exposed part, in the image's pixels, and a pixel around it.
        const QRect exposed = toPixels.mapRect(option->exposedRect).toAlignedRect().adjusted(-1, -1, 1, 1);
        source = exposed.translated(-pixels.topLeft()).intersected(source);
    }
    ui::drawDevicePixels(painter, source.topLeft() + pixels.topLeft() + origin.toPoint(), fill_, source);
}
