#include "box/BoxRowParts.h"

#include "ui/Button.h"
#include "ui/Shape.h"
#include "ui/Symbol.h"
#include "ui/ZStack.h"

namespace boxrow {

QColor white(double opacity)
{
    return QColor::fromRgbF(1, 1, 1, static_cast<float>(opacity));
}

ui::MenuButton* menuButton(std::function<std::vector<ui::MenuItem>()> items)
{
    auto* dots = new ui::Symbol(QStringLiteral("ellipsis"), ui::Font::system(14, ui::Font::Weight::bold), white(0.6));
    auto* square = new ui::ZStack;
    square->setFrame(20, 20);
    square->addSubview(dots);
    // Upright dots: the symbol turned a quarter about its own centre.
    dots->setTransformOriginPoint(dots->boundingRect().center());
    QObject::connect(dots, &QGraphicsWidget::geometryChanged, dots,
        [dots] { dots->setTransformOriginPoint(dots->boundingRect().center()); });
    dots->setRotation(90);
    auto* button = new ui::MenuButton(square, std::move(items));
    button->setObjectName(QStringLiteral("menuButton"));
    return button;
}

ui::Button* removeButton(std::function<void()> onRemove)
{
    auto* mark = new ui::Symbol(QStringLiteral("xmark"), ui::Font::system(10), white(0.4));
    auto* square = new ui::ZStack;
    square->setFrame(16, 16);
    square->addSubview(mark);
    auto* button = new ui::Button(square, std::move(onRemove));
    button->setObjectName(QStringLiteral("removeButton"));
    button->setPadding(QMarginsF(4, 0, 0, 0));
    return button;
}

ui::View* frame(ui::View* content, QColor fill, bool nested)
{
    content->setPadding(8);
    auto* background = ui::Shape::roundedRectangle(6);
    background->setObjectName(QStringLiteral("rowBackground"));
    background->setFill(fill);
    content->setBackground(background);
    auto* outer = new ui::ZStack;
    outer->setFlexible(true, false);
    content->setFlexible(true, false);
    outer->addSubview(content);
    outer->setPadding(QMarginsF(nested ? 0 : 10, 0, nested ? 0 : 10, 0));
    return outer;
}

void setFill(ui::View* frame, QColor fill)
{
    if (frame->subviews().empty())
        return;
    if (auto* shape = dynamic_cast<ui::Shape*>(frame->subviews().front()->background()))
        shape->setFill(fill);
}

} // namespace boxrow
