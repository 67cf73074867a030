#include "box/SendTile.h"

#include "box/BoxRowParts.h"
#include "box/Sharer.h"
#include "ui/Colors.h"
#include "ui/FileDropArea.h"
#include "ui/Shape.h"
#include "ui/Stack.h"
#include "ui/Symbol.h"
#include "ui/TapArea.h"
#include "ui/Text.h"
#include "ui/ZStack.h"

#include <algorithm>

namespace {

// The column's blank above the symbol, and below the label, each with its spacing.
constexpr qreal leadingBlank = 40 + 10;
constexpr qreal trailingBlank = 10 + 10;

ui::View* blank(qreal height)
{
    auto* view = new ui::View;
    view->setFrame(std::nullopt, height);
    return view;
}

} // namespace

SendTile::SendTile(Sharer* sharer, Actions actions, QGraphicsItem* parent) : ui::View(parent)
{
    setObjectName(QStringLiteral("SendTile"));

    auto* symbol = new ui::ZStack;
    auto* disc = ui::Shape::circle();
    disc->setFill(ui::colors::withOpacity(ui::colors::blue(), 0.1));
    disc->setFrame(50, 50);
    symbol->addSubview(disc);
    symbol->addSubview(new ui::Symbol(QStringLiteral("dot.radiowaves.left.and.right"), ui::Font::system(24), ui::colors::blue()));

    tap_ = new ui::TapArea;
    tap_->setObjectName(QStringLiteral("sendSymbol"));
    tap_->addSubview(symbol);
    tap_->setOnTap(std::move(actions.onTap));
    tap_->setOnDoubleTap(std::move(actions.onDoubleTap));

    drop_ = new ui::FileDropArea;
    drop_->setObjectName(QStringLiteral("sendDrop"));
    drop_->setBackground(sharer);
    drop_->addSubview(tap_);
    drop_->setOnTargeted(std::move(actions.onTargeted));
    drop_->setOnDrop(std::move(actions.onDrop));

    auto* label = new ui::Text(QStringLiteral("Send"), ui::Font::system(11, ui::Font::Weight::medium), boxrow::white(0.7));
    label->setObjectName(QStringLiteral("sendLabel"));

    auto* column = new ui::VStack(10);
    column->addSubview(blank(40));
    column->addSubview(drop_);
    column->addSubview(label);
    column->addSubview(blank(10));
    column->setFrame(80, std::nullopt);

    background_ = ui::Shape::rectangle();
    column->setBackground(background_);
    auto* edge = ui::Shape::rectangle();
    edge->setFill(boxrow::white(0.1));
    edge->setFrame(1, std::nullopt);
    edge->setFlexible(false, true);
    column->addOverlay(edge, Qt::AlignRight);
    addSubview(column);
    column_ = column;
    setFlexible(false, true);
    setDraggingOver(false);
}

void SendTile::layoutContent(const QRectF& rect)
{
    const QSizeF column = column_->idealSize();
    // Centred; short of room, moved up by up to half the difference of the
    // blanks, which centres the symbol and label once the row is short enough.
    const qreal shortBy = std::max<qreal>(0, column.height() - rect.height());
    const qreal shift = std::min(shortBy / 2, (leadingBlank - trailingBlank) / 2);
    const QRectF centred = aligned(column, rect, Qt::AlignCenter);
    column_->setGeometry(centred.translated(0, -shift));
}

void SendTile::setDraggingOver(bool draggingOver)
{
    background_->setFill(draggingOver ? ui::colors::withOpacity(ui::colors::green(), 0.2) : QColor(0, 0, 0, qRound(255 * 0.2)));
}
