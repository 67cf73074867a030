/*
 * An on/off control based on Button, drawn as a check box or a switch, with an optional Text label
 * to its left. Button's click action calls toggle, which flips the shown state and reports the new
 * one through onChange. contentSize and layoutContent share the width between the label and the
 * control, and controlRect puts the control at the right of the content area; painting and hit
 * testing both use it.
 */
#include "ui/Toggle.h"

#include "ui/Colors.h"
#include "ui/Text.h"

#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace ui {

// The Button starts with no label of its own; a non-empty label becomes a Text passed to setLabel,
// and text_ stays null when there is none.
Toggle::Toggle(Style style, const QString& label, QGraphicsItem* parent)
    : Button(nullptr, {}, parent), style_(style), tint_(colors::blue())
{
    setFlag(ItemHasNoContents, false);
    if (!label.isEmpty()) {
        text_ = new Text(label, Font::system(13), colors::primary());
        setLabel(text_);
    }
    setAction([this] { toggle(); });
}

void Toggle::setOn(bool on)
{
    if (on_ == on)
        return;
    on_ = on;
    update();
}

void Toggle::setTint(QColor tint)
{
    if (tint_ == tint)
        return;
    tint_ = tint;
    update();
}

void Toggle::toggle()
{
    // The new state is shown before onChange runs, so the owner sees it already drawn; if the
    // owner keeps the old value, it can set it back through setOn.
    const bool wanted = !on_;
    setOn(wanted);
    // The owner may rebuild what holds this toggle.
    if (const auto onChange = onChange_)
        onChange(wanted);
}

QSizeF Toggle::controlSize() const
{
    // A check box is a 14×14 square; a switch is 32×18.
    return style_ == Style::checkbox ? QSizeF(checkboxSide, checkboxSide) : switchSize;
}

QSizeF Toggle::contentSize() const
{
    const QSizeF control = controlSize();
    if (!text_ || !takesPart(text_))
        return control;
    const QSizeF label = text_->idealSize();
    // Label, an 8 px gap, then the control; the height is the taller of the two. Example: a 60×16
    // label with a check box gives 82×16.
    return {label.width() + labelSpacing + control.width(), std::max(label.height(), control.height())};
}

void Toggle::layoutContent(const QRectF& rect)
{
    if (!text_ || !takesPart(text_))
        return;
    // The label gets whatever width is left after the gap and the control, never less than 0, and
    // is narrowed to fit. Example: a 70 px rect with a switch leaves 70 - 8 - 32 = 30, so a 60 px
    // label is given 30.
    const qreal room = std::max<qreal>(0, rect.width() - labelSpacing - controlSize().width());
    const QSizeF label = text_->idealSize();
    text_->setGeometry(aligned(QSizeF(std::min(room, label.width()), label.height()),
        QRectF(rect.left(), rect.top(), room, rect.height()), Qt::AlignLeft | Qt::AlignVCenter));
}

QRectF Toggle::controlRect() const
{
    // The control sits at the right edge of the content area, centred vertically.
    return aligned(controlSize(), contentRect(), Qt::AlignRight | Qt::AlignVCenter);
}

void Toggle::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    // A check box answers on its label too; a switch only on itself.
    if (style_ == Style::switch_ && !controlRect().contains(event->pos())) {
        event->ignore();
        return;
    }
    Button::mousePressEvent(event);
}

void Toggle::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    painter->setRenderHint(QPainter::Antialiasing);
    const QRectF c = controlRect();
    if (style_ == Style::checkbox) {
        // The half-pixel inset places the 1 px outline on pixel centres, so it draws crisp.
        const QRectF box = c.adjusted(0.5, 0.5, -0.5, -0.5);
        if (on_) {
            painter->setPen(Qt::NoPen);
            painter->setBrush(tint_);
            painter->drawRoundedRect(box, 3.5, 3.5);
            painter->setPen(QPen(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            painter->setBrush(Qt::NoBrush);
            QPainterPath mark;
            // The check mark's three points are fractions of the box, so it scales with
            // checkboxSide.
            mark.moveTo(box.left() + box.width() * 0.24, box.top() + box.height() * 0.52);
            mark.lineTo(box.left() + box.width() * 0.43, box.top() + box.height() * 0.72);
            mark.lineTo(box.left() + box.width() * 0.77, box.top() + box.height() * 0.3);
            painter->drawPath(mark);
        } else {
            painter->setPen(QPen(colors::withOpacity(Qt::white, 0.3), 1));
            painter->setBrush(colors::withOpacity(Qt::white, 0.08));
            painter->drawRoundedRect(box, 3.5, 3.5);
        }
        return;
    }
    // A radius of half the height makes the track a pill. The knob is the height minus 4, so 14
    // for an 18 px track, and it sits 2 px inside whichever end matches the state. A dark ellipse
    // 0.5 larger and 0.5 lower is drawn first as its shadow.
    const qreal radius = c.height() / 2;
    painter->setPen(Qt::NoPen);
    painter->setBrush(on_ ? tint_ : colors::withOpacity(Qt::white, 0.18));
    painter->drawRoundedRect(c, radius, radius);
    const qreal knob = c.height() - 4;
    const QPointF centre(on_ ? c.right() - 2 - knob / 2 : c.left() + 2 + knob / 2, c.center().y());
    painter->setBrush(QColor(0, 0, 0, 50));
    painter->drawEllipse(centre + QPointF(0, 0.5), knob / 2 + 0.5, knob / 2 + 0.5);
    painter->setBrush(QColor(245, 245, 245));
    painter->drawEllipse(centre, knob / 2, knob / 2);
}

} // namespace ui
