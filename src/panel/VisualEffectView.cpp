#include "panel/VisualEffectView.h"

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

namespace {
// Rows per fill: the raster engine hands a fill of many spans to its worker
// threads, and waking them costs more than drawing a strip this size.
constexpr int rowsPerFill = 4;
// A repaint of most of the panel (a page drawn anew) takes taller strips:
// each strip sets up its own clip and fill, and ninety of them cost more
// than the rare wake of a worker at a corner.
constexpr int tallBand = 48;
constexpr int rowsPerTallFill = 16;
} // namespace

void VisualEffectView::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget*)
{
    const QPainterPath path = outline();
    if (path.isEmpty())
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    if (!shadow_.isNone())
        shadow_.paint(painter, path.boundingRect(), revision_, [&](QPainter* p) { p->fillPath(path, Qt::black); });
    // A visualizer frame repaints a strip; filling only that strip, a few rows
    // at a time, keeps the raster engine from waking its worker threads.
    const QTransform& t = painter->transform();
    const bool wholePixels = t.type() <= QTransform::TxTranslate && t.dx() == std::round(t.dx()) && t.dy() == std::round(t.dy());
    if (option && wholePixels) {
        const QRectF exposed = option->exposedRect.adjusted(-1, -1, 1, 1).intersected(path.boundingRect());
        const QRectF band = QRectF(QPointF(std::floor(exposed.left()), std::floor(exposed.top())),
            QPointF(std::ceil(exposed.right()), std::ceil(exposed.bottom())));
        // Clipping, not cutting the path, keeps every edge pixel as a whole fill draws it.
        const qreal rows = band.height() > tallBand ? rowsPerTallFill : rowsPerFill;
        for (qreal top = band.top(); top < band.bottom(); top += rows) {
            painter->save();
            painter->setClipRect(QRectF(band.left(), top, band.width(), std::min<qreal>(rows, band.bottom() - top)), Qt::IntersectClip);
            painter->fillPath(path, fillColor());
            painter->restore();
        }
        return;
    }
    painter->fillPath(path, fillColor());
}
