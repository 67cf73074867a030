#include "clock/ClockCardList.h"

#include "ui/Button.h"
#include "ui/Colors.h"
#include "ui/ScrollView.h"
#include "ui/Shape.h"
#include "ui/Stack.h"
#include "ui/Symbol.h"
#include "ui/Text.h"

#include <QHash>

ClockCardList::ClockCardList(const QString& name, const QString& addTitle, std::function<void()> add, QGraphicsItem* parent)
    : ui::View(parent), scroll_(new ui::ScrollView(Qt::Vertical)), column_(new ui::VStack(20))
{
    setObjectName(name);
    ui::View::Batch batch;
    column_->setObjectName(name + QStringLiteral(".column"));
    column_->setPadding(QMarginsF(0, 10, 0, 10));

    const ui::Font font = ui::Font::system(14, ui::Font::Weight::medium);
    const QColor color = ui::colors::withOpacity(Qt::white, 0.7);
    auto* label = new ui::HStack(ui::Stack::defaultSpacing);
    label->addSubview(new ui::Symbol(QStringLiteral("plus.circle.fill"), font, color));
    label->addSubview(new ui::Text(addTitle, font, color));
    label->setPadding(QMarginsF(16, 8, 16, 8));
    auto* fill = ui::Shape::roundedRectangle(20);
    fill->setFill(ui::colors::withOpacity(Qt::white, 0.1));
    label->setBackground(fill);
    add_ = new ui::Button(label, std::move(add));
    add_->setObjectName(name + QStringLiteral(".add"));
    auto* addRoom = new ui::View;
    addRoom->setPadding(QMarginsF(0, 10, 0, 0));
    addRoom->addSubview(add_);
    column_->addSubview(addRoom);

    scroll_->setObjectName(name + QStringLiteral(".scroll"));
    scroll_->setContent(column_);
    addSubview(scroll_);
}

void ClockCardList::sync(const QList<QUuid>& ids, const std::function<ui::View*(qsizetype)>& make,
    const std::function<void(ui::View*, qsizetype)>& update)
{
    ui::View::Batch batch;
    if (ids != ids_) {
        // Records are appended and removed, never moved: the cards that stay keep
        // their order and the new ones go in between. Anything else starts afresh.
        QHash<QUuid, QList<qsizetype>> kept;
        for (qsizetype i = 0; i < ids_.size(); ++i)
            kept[ids_[i]].append(i);
        QList<qsizetype> reused(ids.size(), -1);
        qsizetype last = -1;
        bool inOrder = true;
        for (qsizetype i = 0; i < ids.size(); ++i) {
            auto it = kept.find(ids[i]);
            if (it == kept.end() || it->isEmpty())
                continue;
            reused[i] = it->takeFirst();
            inOrder = inOrder && reused[i] > last;
            last = reused[i];
        }
        if (!inOrder)
            reused.fill(-1);
        QList<bool> stays(cards_.size(), false);
        for (const qsizetype old : reused) {
            if (old >= 0)
                stays[old] = true;
        }
        QList<ui::View*> cards(ids.size(), nullptr);
        for (qsizetype i = 0; i < ids.size(); ++i) {
            if (reused[i] >= 0)
                cards[i] = cards_[reused[i]];
        }
        for (qsizetype old = 0; old < cards_.size(); ++old) {
            if (!stays[old])
                column_->removeSubview(cards_[old]);
        }
        for (qsizetype i = 0; i < ids.size(); ++i) {
            if (!cards[i]) {
                cards[i] = make(i);
                column_->insertSubview(static_cast<int>(i), cards[i]);
            }
        }
        ids_ = ids;
        cards_ = cards;
    }
    for (qsizetype i = 0; i < cards_.size(); ++i)
        update(cards_[i], i);
}
