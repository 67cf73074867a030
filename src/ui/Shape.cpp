#include "ui/Shape.h"

#include <QPainter>
#include <QPainterPathStroker>

namespace ui {

Shape::Shape(PathFunction path, QGraphicsItem* parent) : View(parent), path_(std::move(path))
{
    setFlag(ItemHasNoContents, false);
}

Shape::~Shape()
{
    leaveSceneIndex();
}

Shape* Shape::rectangle(QGraphicsItem* parent)
{
    return new Shape([](const QRectF& r) {
        QPainterPath p;
        p.addRect(r);
        return p;
    }, parent);
}

Shape* Shape::roundedRectangle(qreal radius, QGraphicsItem* parent)
{
    return new Shape([radius](const QRectF& r) {
        QPainterPath p;
        const qreal limit = std::min(r.width(), r.height()) / 2;
        p.addRoundedRect(r, std::min(radius, limit), std::min(radius, limit));
        return p;
    }, parent);
}

QPainterPath Shape::capsulePath(const QRectF& r)
{
    QPainterPath p;
    const qreal radius = std::min(r.width(), r.height()) / 2;
    p.addRoundedRect(r, radius, radius);
    return p;
}

QPainterPath Shape::circlePath(const QRectF& r)
{
    QPainterPath p;
    const qreal d = std::min(r.width(), r.height());
    p.addEllipse(QRectF(r.center().x() - d / 2, r.center().y() - d / 2, d, d));
    return p;
}

Shape* Shape::capsule(QGraphicsItem* parent)
{
    return new Shape(&Shape::capsulePath, parent);
}

Shape* Shape::circle(QGraphicsItem* parent)
{
    return new Shape(&Shape::circlePath, parent);
}

void Shape::setPath(PathFunction path)
{
    // The index drops the item by its old bounds, which the cached outline still gives.
    prepareGeometryChange();
    path_ = std::move(path);
    ++revision_;
    update();
}

void Shape::pathChanged()
{
    prepareGeometryChange();
    ++revision_;
    update();
}

void Shape::setFill(const QBrush& brush)
{
    if (fill_ == brush)
        return;
    fill_ = brush;
    ++revision_;
    update();
}

void Shape::setStroke(QColor color, qreal width)
{
    if (strokeColor_ == color && strokeWidth_ == width)
        return;
    prepareGeometryChange();
    strokeColor_ = color;
    strokeWidth_ = width;
    ++revision_;
    update();
}

void Shape::setShadow(const Shadow& shadow)
{
    if (shadow_ == shadow)
        return;
    prepareGeometryChange();
    shadow_ = shadow;
    update();
}

QPainterPath Shape::path() const
{
    // The scene asks for the outline many times a frame; it changes with the
    // rectangle or when pathChanged() says so.
    const QRectF rect = contentRect();
    if (cache_.revision != revision_ || cache_.rect != rect) {
        cache_.revision = revision_;
        cache_.rect = rect;
        cache_.path = path_ ? path_(rect) : QPainterPath();
        cache_.bounds = cache_.path.boundingRect();
        cache_.ring.reset();
    }
    return cache_.path;
}

QPainterPath Shape::shape() const
{
    return path();
}

QRectF Shape::boundingRect() const
{
    path();
    QRectF r = cache_.bounds.united(rect());
    const qreal extra = strokeWidth_ / 2 + (shadow_.isNone() ? 0 : shadow_.reach());
    return r.adjusted(-extra, -extra, extra, extra);
}

void Shape::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    const QPainterPath p = path();
    if (p.isEmpty())
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    // The outline is filled as the area a pen would cover: under the
    // curved clips of a panel a thin stroke is drawn pixel by pixel against
    // the clip, which costs far more than filling the same ring of spans.
    if (strokeWidth_ > 0 && !cache_.ring) {
        QPainterPathStroker stroker;
        stroker.setWidth(strokeWidth_);
        cache_.ring = stroker.createStroke(p);
    }
    const QPainterPath ring = cache_.ring.value_or(QPainterPath());
    auto draw = [&](QPainter* q, bool mask) {
        if (fill_.style() != Qt::NoBrush)
            q->fillPath(p, mask ? QBrush(Qt::black) : fill_);
        if (strokeWidth_ > 0)
            q->fillPath(ring, mask ? QColor(Qt::black) : strokeColor_);
    };
    if (!shadow_.isNone()) {
        const QRectF bounds = p.boundingRect().adjusted(-strokeWidth_, -strokeWidth_, strokeWidth_, strokeWidth_);
        shadow_.paint(painter, bounds, revision_, [&](QPainter* q) { draw(q, true); });
    }
    draw(painter, false);
}

} // namespace ui
