#include "panel/VisualEffectView.h"

#include <QPainter>

namespace {
bool blurBehind = false;
}

VisualEffectView::VisualEffectView(Material material, BlendingMode blendingMode, QGraphicsItem* parent)
    : ui::View(parent), material_(material), blendingMode_(blendingMode)
{
    setObjectName(QStringLiteral("VisualEffectView"));
    setFlag(ItemHasNoContents, false);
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

void VisualEffectView::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    const QPainterPath path = outline();
    if (path.isEmpty())
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    if (!shadow_.isNone())
        shadow_.paint(painter, path.boundingRect(), revision_, [&](QPainter* p) { p->fillPath(path, Qt::black); });
    painter->fillPath(path, fillColor());
}
