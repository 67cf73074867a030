/*
 * Builds one settings row as a horizontal stack. It holds a tinted rounded tile with the icon
 * symbol on it, the title text, and a spacer that pushes the caller's value view to the trailing
 * edge.
 */
#include "settingspanel/SettingsRow.h"

#include "ui/Colors.h"
#include "ui/Shape.h"
#include "ui/Symbol.h"
#include "ui/Text.h"
#include "ui/ZStack.h"

// A null value is replaced by an empty ui::View, so value() never returns null and the trailing
// slot is always filled.
SettingsRow::SettingsRow(const QString& icon, QColor color, const QString& label, ui::View* value, QGraphicsItem* parent)
    : ui::HStack(12, Qt::AlignVCenter, parent), value_(value ? value : new ui::View)
{
    setObjectName(QStringLiteral("SettingsRow"));
    setPadding(QMarginsF(12, 10, 12, 10));

    auto* tile = new ui::ZStack;
    tile->setObjectName(QStringLiteral("SettingsRow.tile"));
    tile->setFrame(tileSide, tileSide);
    auto* fill = ui::Shape::roundedRectangle(6);
    fill->setObjectName(QStringLiteral("SettingsRow.tileFill"));
    fill->setFill(ui::colors::withOpacity(color, 0.8));
    tile->addSubview(fill);
    tile->addSubview(new ui::Symbol(icon, ui::Font::system(13, ui::Font::Weight::bold), Qt::white));
    addSubview(tile);

    auto* title = new ui::Text(label, ui::Font::system(13, ui::Font::Weight::medium), ui::colors::withOpacity(Qt::white, 0.9));
    title->setObjectName(QStringLiteral("SettingsRow.label"));
    addSubview(title);
    addSpacer();
    addSubview(value_);
}
