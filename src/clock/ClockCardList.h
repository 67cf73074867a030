#pragma once

#include "ui/View.h"

#include <QList>
#include <QUuid>

#include <functional>

namespace ui {
class Button;
class ScrollView;
class VStack;
}

// The scrolling column the timer and stopwatch lists share: one card per
// record in the engine's order, 20 points apart, and a rounded add button
// 30 points under the last card that scrolls with them. A card belongs to
// its record's id: it keeps its place while the record changes and goes
// with the record.
class ClockCardList : public ui::View {
    Q_OBJECT
public:
    ui::ScrollView* scrollView() const { return scroll_; }
    ui::Button* addButton() const { return add_; }
    // The cards in the order shown.
    const QList<ui::View*>& cards() const { return cards_; }

protected:
    ClockCardList(const QString& name, const QString& addTitle, std::function<void()> add, QGraphicsItem* parent);

    // Brings the cards in line with the records' ids: make builds the card of
    // the record at an index, update hands a card the record at its index.
    void sync(const QList<QUuid>& ids, const std::function<ui::View*(qsizetype)>& make,
        const std::function<void(ui::View*, qsizetype)>& update);
    // The same for a list of records with ids, shown as cards built from the
    // engine and a record, and handed fresh records through set().
    template <class Card, class Engine, class Record>
    void syncCards(Engine& engine, const QList<Record>& records)
    {
        QList<QUuid> ids;
        ids.reserve(records.size());
        for (const Record& record : records)
            ids.append(record.id);
        sync(ids, [&](qsizetype i) -> ui::View* { return new Card(engine, records.at(i)); },
            [&](ui::View* card, qsizetype i) { static_cast<Card*>(card)->set(records.at(i)); });
    }

private:
    ui::ScrollView* scroll_;
    ui::VStack* column_;
    ui::Button* add_;
    QList<QUuid> ids_;
    QList<ui::View*> cards_;
};
