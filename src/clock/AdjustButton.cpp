#include "clock/AdjustButton.h"

#include "ui/Colors.h"
#include "ui/Shape.h"
#include "ui/Text.h"

AdjustButton::AdjustButton(const QString& label, std::function<void()> action, QGraphicsItem* parent)
    : ui::Button(nullptr, std::move(action), parent),
      text_(new ui::Text(label, ui::Font::system(13, ui::Font::Weight::medium), ui::colors::withOpacity(Qt::white, 0.9)))
{
    setObjectName(QStringLiteral("AdjustButton"));
    auto* face = ui::Shape::roundedRectangle(8);
    face->setFill(ui::colors::withOpacity(Qt::white, 0.15));
    setBackground(face);
    setLabel(text_);
}

QString AdjustButton::text() const
{
    return text_->text();
}

QSizeF AdjustButton::contentSize() const
{
    return ui::Button::contentSize().expandedTo(QSizeF(minWidth, minHeight));
}
