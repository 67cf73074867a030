#include "clock/CircularActionButton.h"

#include "ui/Colors.h"
#include "ui/Shape.h"
#include "ui/Text.h"
#include "ui/ZStack.h"

namespace {
constexpr qreal ringWidth = 2;
}

CircularActionButton::CircularActionButton(const QString& title, QColor color, QColor textColor, std::function<void()> action,
    QGraphicsItem* parent)
    : ui::Button(nullptr, std::move(action), parent), disc_(ui::Shape::circle()),
      // The ring lies inside the disc's edge, so it does not make the button larger.
      ring_(new ui::Shape([](const QRectF& r) {
          return ui::Shape::circlePath(r.adjusted(ringWidth / 2, ringWidth / 2, -ringWidth / 2, -ringWidth / 2));
      })),
      title_(new ui::Text(QString(), ui::Font::system(14, ui::Font::Weight::semibold)))
{
    setObjectName(QStringLiteral("CircularActionButton"));
    setFrame(side, side);
    // A long title wraps inside the circle's frame instead of growing it.
    title_->setWrapWidth(side);
    title_->setLineLimit(2);
    title_->setMultilineAlignment(Qt::AlignHCenter);
    auto* face = new ui::ZStack;
    face->setFrame(side, side);
    face->addSubview(disc_);
    face->addSubview(ring_);
    face->addSubview(title_);
    setLabel(face);
    set(title, color, textColor);
}

void CircularActionButton::set(const QString& title, QColor color, QColor textColor)
{
    color_ = color;
    disc_->setFill(ui::colors::withOpacity(color, 0.3));
    ring_->setStroke(color, ringWidth);
    title_->setText(title);
    title_->setColor(textColor);
}

QString CircularActionButton::title() const
{
    return title_->text();
}

QColor CircularActionButton::textColor() const
{
    return title_->color();
}

QPainterPath CircularActionButton::shape() const
{
    return ui::Shape::circlePath(rect());
}
