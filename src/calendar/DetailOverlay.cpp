#include "calendar/DetailOverlay.h"

#include "calendar/DetailRow.h"
#include "platform/ScrollEvent.h"
#include "ui/Button.h"
#include "ui/Colors.h"
#include "ui/ScrollView.h"
#include "ui/Shape.h"
#include "ui/Stack.h"
#include "ui/Symbol.h"
#include "ui/Text.h"

#include <QGraphicsSceneWheelEvent>

#include <cmath>

namespace {

// Dims what lies beneath and keeps it from the pointer: clicks close the
// card, vertical scrolls stop here, sideways swipes pass on to the panel.
class Backdrop : public ui::Shape {
public:
    Backdrop() : ui::Shape([](const QRectF& r) {
        QPainterPath p;
        p.addRect(r);
        return p;
    })
    {
    }

protected:
    void wheelEvent(QGraphicsSceneWheelEvent* event) override
    {
        const platform::ScrollEvent e = platform::ScrollEvent::from(*event);
        event->setAccepted(std::abs(e.deltaY) >= std::abs(e.deltaX));
    }
};

// The system's window background in the dark appearance.
const QColor windowBackground(50, 50, 50);

} // namespace

DetailOverlay::DetailOverlay(const QString& title, QSizeF cardSize, std::function<void()> onClose, QGraphicsItem* parent)
    : ui::ZStack(Qt::AlignCenter, parent), onClose_(std::move(onClose)), cardSize_(cardSize)
{
    setObjectName(QStringLiteral("DetailOverlay"));
    setFlexible(true, true);

    auto* backdrop = new Backdrop;
    backdrop->setObjectName(QStringLiteral("DetailOverlay.backdrop"));
    backdrop->setFill(ui::colors::withOpacity(Qt::black, 0.85));
    backdrop->setOnTap([this] { onClose_(); });
    addSubview(backdrop);

    auto* card = new ui::VStack(12, Qt::AlignLeft);
    card->setObjectName(QStringLiteral("DetailOverlay.card"));
    card->setPadding(20);
    card->setFrame(cardSize.width(), cardSize.height());
    // The card takes clicks so that they never reach the backdrop.
    card->setOnTap([] {});
    auto* surface = ui::Shape::roundedRectangle(12);
    surface->setFill(windowBackground);
    surface->setShadow(ui::Shadow(ui::colors::withOpacity(Qt::black, 0.33), 20));
    card->setBackground(surface);

    auto* header = new ui::HStack(8, Qt::AlignVCenter);
    header->setFlexible(true, false);
    auto* heading = new ui::Text(title, ui::Font::system(13, ui::Font::Weight::bold), ui::colors::primary());
    heading->setObjectName(QStringLiteral("DetailOverlay.title"));
    header->addSubview(heading);
    header->addSpacer();
    auto* close = new ui::Button(new ui::Symbol(QStringLiteral("xmark.circle.fill"), ui::Font::system(13), ui::colors::gray()),
        [this] { onClose_(); });
    close->setObjectName(QStringLiteral("DetailOverlay.close"));
    header->addSubview(close);
    card->addSubview(header);

    auto* scroll = new ui::ScrollView(Qt::Vertical);
    scroll->setObjectName(QStringLiteral("DetailOverlay.scroll"));
    scroll->setShowsIndicators(true);
    rows_ = new ui::VStack(12, Qt::AlignLeft);
    scroll->setContent(rows_);
    card->addSubview(scroll);

    card_ = card;
    addSubview(card);
}

void DetailOverlay::addRow(DetailRow* row)
{
    // The card's width less its padding, the row's icon and the gap beside it.
    row->setTextWidth(cardSize_.width() - 40 - 20 - 10);
    rows_->addSubview(row);
}
