#include "clock/ClockCardView.h"

#include "clock/CircularActionButton.h"
#include "ui/Button.h"
#include "ui/Colors.h"
#include "ui/Shape.h"
#include "ui/Stack.h"
#include "ui/Symbol.h"
#include "ui/Text.h"
#include "ui/ZStack.h"

namespace {
constexpr qreal cornerRadius = 12;

QPainterPath roundedCard(const QRectF& r)
{
    QPainterPath path;
    path.addRoundedRect(r, cornerRadius, cornerRadius);
    return path;
}
} // namespace

ClockCardView::ClockCardView(ClockManager& clockManager, const QString& name, std::function<void()> onRemove, QGraphicsItem* parent)
    : ui::View(parent), clockManager_(clockManager), body_(new ui::VStack(8)), fill_(ui::Shape::roundedRectangle(cornerRadius)),
      label_(new ui::Text(QString(), ui::Font::system(10), ui::colors::withOpacity(Qt::white, 0.5)))
{
    setObjectName(name);
    ui::View::Batch batch;
    setPadding(QMarginsF(20, 0, 20, 0));

    auto* header = new ui::HStack(ui::Stack::defaultSpacing);
    header->setPadding(QMarginsF(4, 0, 4, 0));
    label_->setObjectName(name + QStringLiteral(".label"));
    header->addSubview(label_);
    header->addSpacer();
    remove_ = new ui::Button(new ui::Symbol(QStringLiteral("xmark.circle.fill"), ui::Font{}, ui::colors::gray()), std::move(onRemove));
    remove_->setObjectName(name + QStringLiteral(".remove"));
    header->addSubview(remove_);
    body_->addSubview(header);

    body_->setPadding(12);
    fill_->setFill(ui::colors::withOpacity(Qt::white, 0.05));
    body_->setBackground(fill_);
    body_->setClipShape(&roundedCard);

    auto* card = new ui::ZStack;
    card->addSubview(body_);
    addSubview(card);
}

QString ClockCardView::label() const
{
    return label_->text();
}

bool ClockCardView::isRemovable() const
{
    return remove_->isVisible();
}

void ClockCardView::setLabel(const QString& label)
{
    label_->setText(label);
}

void ClockCardView::setRemovable(bool removable)
{
    remove_->setVisible(removable);
}

void ClockCardView::setBackgroundOpacity(qreal opacity)
{
    fill_->setFill(ui::colors::withOpacity(Qt::white, opacity));
}

void ClockCardView::setOutline(QColor color)
{
    if (!outline_) {
        // Over the card and outside its clip, centred on its edge.
        outline_ = ui::Shape::roundedRectangle(cornerRadius);
        outline_->setObjectName(objectName() + QStringLiteral(".outline"));
        static_cast<ui::View*>(body_->parentItem())->addOverlay(outline_);
    }
    outline_->setStroke(color, 2);
    outline_->setVisible(color.alpha() > 0);
}

ui::Text* ClockCardView::makeTime(const QString& objectName)
{
    auto* time = new ui::Text(QString(),
        ui::Font::system(40, ui::Font::Weight::thin, ui::Font::Design::rounded).withMonospacedDigits(), Qt::white);
    time->setObjectName(objectName);
    return time;
}

ui::HStack* ClockCardView::makeControls(CircularActionButton* first, CircularActionButton* second)
{
    auto* row = new ui::HStack(40);
    row->setFrame(std::nullopt, 50);
    for (CircularActionButton* button : {first, second}) {
        button->setScaleEffect(0.8, 0.8);
        row->addSubview(button);
    }
    return row;
}
