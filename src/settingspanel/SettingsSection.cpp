/*
 * Builds a settings card. When a title is given, an upper-cased, faint caption indented 4 points
 * sits above a column. That column's clip and hairline overlay both come from one
 * rounded-rectangle outline, with a translucent fill as its background. Content views are appended
 * to the column in the order given.
 */
#include "settingspanel/SettingsSection.h"

#include "ui/Colors.h"
#include "ui/Shape.h"
#include "ui/Text.h"

namespace {

constexpr qreal cornerRadius = 12;

// Serves both the card's clip and its overlay stroke, so the 0.5-point outline traces exactly the
// clipped 12-point corners.
QPainterPath cardOutline(const QRectF& r)
{
    QPainterPath path;
    path.addRoundedRect(r, cornerRadius, cornerRadius);
    return path;
}

} // namespace

SettingsSection::SettingsSection(std::optional<QString> title, const QList<ui::View*>& content, QGraphicsItem* parent)
    : ui::VStack(10, Qt::AlignLeft, parent), title_(std::move(title)), card_(new ui::VStack(0, Qt::AlignHCenter))
{
    setObjectName(QStringLiteral("SettingsSection"));
    // Without a title, caption_ stays null and the card is the section's only subview.
    if (title_) {
        caption_ = new ui::Text(title_->toUpper(), ui::Font::system(11, ui::Font::Weight::bold),
            ui::colors::withOpacity(Qt::white, 0.4));
        caption_->setObjectName(QStringLiteral("SettingsSection.caption"));
        caption_->setPadding(QMarginsF(4, 0, 0, 0));
        addSubview(caption_);
    }

    card_->setObjectName(QStringLiteral("SettingsSection.card"));
    // The control background of the dark appearance, faint.
    auto* fill = ui::Shape::rectangle();
    fill->setFill(ui::colors::withOpacity(QColor(30, 30, 30), 0.3));
    card_->setBackground(fill);
    card_->setClipShape(&cardOutline);
    auto* outline = new ui::Shape(&cardOutline);
    outline->setStroke(ui::colors::withOpacity(Qt::white, 0.08), 0.5);
    card_->addOverlay(outline);
    for (ui::View* view : content)
        card_->addSubview(view);
    addSubview(card_);
}
