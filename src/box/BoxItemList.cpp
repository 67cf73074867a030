#include "box/BoxItemList.h"

#include "box/BoxRows.h"
#include "ui/Colors.h"
#include "ui/FileDropArea.h"
#include "ui/ScrollView.h"
#include "ui/Shape.h"
#include "ui/Stack.h"
#include "ui/Symbol.h"
#include "ui/Text.h"
#include "ui/Transition.h"

#include <QGraphicsSceneMouseEvent>
#include <QPointer>

#include <cmath>

namespace {

const ui::Animation kZoneSpring = ui::Animation::spring(0.3, 0.7, 0);
constexpr qreal kDragMinimumDistance = 10;

// The list's own drop target, which also closes the panel on a sideways drag
// that starts on the list rather than on a row.
class ListArea : public ui::FileDropArea {
public:
    explicit ListArea(std::function<void()> onDismiss) : onDismiss_(std::move(onDismiss))
    {
        setAcceptedMouseButtons(Qt::LeftButton);
    }

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override { event->setAccepted(event->button() == Qt::LeftButton); }
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton)
            return;
        const QPointF moved = event->pos() - event->buttonDownPos(Qt::LeftButton);
        if (std::hypot(moved.x(), moved.y()) < kDragMinimumDistance || !BoxItemList::dismisses(moved.x()))
            return;
        const auto dismiss = onDismiss_;
        dismiss();
    }

private:
    std::function<void()> onDismiss_;
};

} // namespace

BoxItemList::BoxItemList(BoxRows* rows, Actions actions, QGraphicsItem* parent)
    : ui::ZStack(Qt::AlignRight, parent), rows_(rows), zoneWidth_(skinnyWidth)
{
    setObjectName(QStringLiteral("BoxItemList"));
    setFlexible(true, true);

    scroll_ = new ui::ScrollView;
    scroll_->setObjectName(QStringLiteral("boxScroll"));
    scroll_->setContent(rows_);
    connect(scroll_, &ui::ScrollView::visibleRectChanged, rows_,
        [this] { rows_->setVisibleRect(scroll_->visibleContentRect()); });

    listArea_ = new ListArea(std::move(actions.onDismiss));
    listArea_->setObjectName(QStringLiteral("listDropArea"));
    listArea_->setFlexible(true, true);
    listArea_->addSubview(scroll_);
    listArea_->setOnDrop(std::move(actions.onDrop));
    addSubview(listArea_);

    zone_ = new ui::FileDropArea;
    zone_->setObjectName(QStringLiteral("skinnyDropZone"));
    zone_->setFlexible(false, true);
    zone_->setFrame(skinnyWidth, std::nullopt);
    zoneFill_ = ui::Shape::rectangle();
    zone_->setBackground(zoneFill_);
    auto* label = new ui::VStack;
    label->addSubview(new ui::Symbol(QStringLiteral("arrow.down.doc.fill"), ui::Font::system(20),
        ui::colors::withOpacity(ui::colors::green(), 0.8)));
    label->addSubview(new ui::Text(QStringLiteral("Drop"), ui::Font::system(10, ui::Font::Weight::bold),
        ui::colors::withOpacity(ui::colors::green(), 0.8)));
    label->setVisible(false);
    zoneLabel_ = label;
    zone_->addOverlay(label);
    zone_->setOnTargeted(std::move(actions.onSkinnyTargeted));
    zone_->setOnDrop(std::move(actions.onSkinnyDrop));
    zoneWidth_.setListener([this](double width) { zone_->setFrame(width, std::nullopt); });

    // Only the zone takes drops; the room beside it lets them through to the list.
    auto* edge = new ui::HStack(0);
    edge->setFlexible(true, true);
    edge->addSpacer(0);
    edge->addSubview(zone_);
    addSubview(edge);
    setSkinnyTargeted(false);
}

bool BoxItemList::dismisses(qreal translationX)
{
    return translationX > 50 || translationX < -50;
}

void BoxItemList::setSkinnyTargeted(bool targeted)
{
    zoneFill_->setFill(targeted ? ui::colors::withOpacity(ui::colors::green(), 0.15) : QColor::fromRgbF(1, 1, 1, 0.02f));
    zoneWidth_.set(targeted ? skinnyTargetedWidth : skinnyWidth, kZoneSpring);
    if (targeted) {
        ui::Transition::insert(zoneLabel_, ui::Transition::opacity(), kZoneSpring);
    } else if (zoneLabel_->isVisible()) {
        QPointer<ui::View> label(zoneLabel_);
        ui::Transition::remove(zoneLabel_, ui::Transition::opacity(), kZoneSpring, [label] {
            if (label) {
                label->setVisible(false);
                label->setLeaving(false);
            }
        });
    }
}
