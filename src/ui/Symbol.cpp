/*
 * Draws a named symbol as an image from SymbolTable. The image is rendered at the painter's
 * effective pixel ratio, so it stays sharp under scaling. revision_ names the content for the
 * shadow's cache. It rises when the name or the font changes, but not when the colour changes,
 * because the shadow mask is drawn in black either way.
 */
#include "ui/Symbol.h"

#include "ui/SymbolTable.h"

#include <QPaintDevice>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace ui {

Symbol::Symbol(const QString& name, const Font& font, QColor color, QGraphicsItem* parent)
    : View(parent), name_(name), font_(font), color_(color)
{
    setFlag(ItemHasNoContents, false);
}

qreal Symbol::boxSide(qreal fontSize)
{
    // A font size of 13 gives round(15.6) = 16.
    return std::round(fontSize * 1.2);
}

void Symbol::setName(const QString& name)
{
    if (name_ == name)
        return;
    name_ = name;
    ++revision_;
    update();
}

void Symbol::setFont(const Font& font)
{
    if (font_ == font)
        return;
    const bool resized = font_.size != font.size;
    font_ = font;
    ++revision_;
    // Only a change of size alters contentSize(), so a change of weight alone only repaints.
    if (resized)
        setNeedsLayout();
    update();
}

void Symbol::setColor(QColor color)
{
    if (color_ == color)
        return;
    color_ = color;
    update();
}

void Symbol::setShadow(const Shadow& shadow)
{
    if (shadow_ == shadow)
        return;
    prepareGeometryChange();
    shadow_ = shadow;
    update();
}

QSizeF Symbol::contentSize() const
{
    const qreal side = boxSide(font_.size);
    return {side, side};
}

namespace {

qreal pixelRatio(QPainter* painter)
{
    const QTransform& t = painter->worldTransform();
    // The square root of the transform's determinant gives its area scale. Doubling both axes
    // gives 2, and on a device ratio of 2 the image renders at 4, the upper clamp.
    const qreal scale = std::sqrt(std::abs(t.m11() * t.m22() - t.m12() * t.m21()));
    const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    return std::clamp(scale * dpr, 0.5, 4.0);
}

} // namespace

void Symbol::draw(QPainter* painter, const QString& name, const QRectF& box, Font::Weight weight, QColor color)
{
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(box, SymbolTable::instance().image(name, box.width(), weight, color, pixelRatio(painter)));
}

void Symbol::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    if (name_.isEmpty())
        return;
    const qreal side = boxSide(font_.size);
    // The box keeps its square size and is placed in the content rect by the frame alignment.
    const QRectF box = aligned(QSizeF(side, side), contentRect(), frameAlignment());
    if (!shadow_.isNone()) {
        const qreal ratio = pixelRatio(painter);
        shadow_.paint(painter, box, revision_, [&](QPainter* p) {
            // The mask image is requested in black with the same pixel ratio, so it has the
            // symbol's alpha and uses its own cache entry.
            p->drawImage(box, SymbolTable::instance().image(name_, side, font_.weight, Qt::black, ratio));
        });
    }
    draw(painter, name_, box, font_.weight, color_);
}

} // namespace ui
