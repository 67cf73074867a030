/*
 * Draws a one-point faint line across the offered width, starting leadingInset (50) points in from
 * the leading edge. The line has a fixed height, while the divider itself stretches only in width.
 */
#include "settingspanel/SettingsDivider.h"

#include "ui/Colors.h"
#include "ui/Shape.h"

SettingsDivider::SettingsDivider(QGraphicsItem* parent) : ui::View(parent)
{
    setObjectName(QStringLiteral("SettingsDivider"));
    setPadding(QMarginsF(leadingInset, 0, 0, 0));
    setFlexible(true, false);
    // A separator line over a background of its own, both faint.
    auto* line = ui::Shape::rectangle();
    line->setFill(ui::colors::withOpacity(Qt::white, 0.1));
    line->setFrame(std::nullopt, 1);
    auto* background = ui::Shape::rectangle();
    background->setFill(ui::colors::withOpacity(Qt::white, 0.1));
    line->setBackground(background);
    addSubview(line);
}
