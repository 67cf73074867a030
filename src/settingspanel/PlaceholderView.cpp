/*
 * Lays out a faint large symbol, a semibold title and a dimmer message in a centred column with 10
 * points of spacing, on a faint rounded background.
 */
#include "settingspanel/PlaceholderView.h"

#include "ui/Colors.h"
#include "ui/Shape.h"
#include "ui/Symbol.h"
#include "ui/Text.h"

PlaceholderView::PlaceholderView(const QString& icon, const QString& title, const QString& msg, QGraphicsItem* parent)
    : ui::VStack(10, Qt::AlignHCenter, parent)
{
    setObjectName(QStringLiteral("PlaceholderView"));
    auto* symbol = new ui::Symbol(icon, ui::Font::system(40), ui::colors::withOpacity(Qt::white, 0.2));
    // Five points under the symbol add to the column's spacing.
    symbol->setPadding(QMarginsF(0, 0, 0, 5));
    addSubview(symbol);
    addSubview(new ui::Text(title, ui::Font::system(15, ui::Font::Weight::semibold), Qt::white));
    auto* message = new ui::Text(msg, ui::Font::system(12), ui::colors::withOpacity(Qt::white, 0.5));
    message->setLineLimit(0);
    message->setMultilineAlignment(Qt::AlignHCenter);
    addSubview(message);
    // The panel takes the width it is offered but keeps its own height, with 50 points above and
    // below its content.
    setFlexible(true, false);
    setPadding(QMarginsF(0, 50, 0, 50));
    auto* background = ui::Shape::roundedRectangle(12);
    background->setFill(ui::colors::withOpacity(Qt::white, 0.05));
    setBackground(background);
}
