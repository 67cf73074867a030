#include "box/BoxRows.h"

#include "platform/Platform.h"
#include "platform/Scheduler.h"

#include <QPointer>

#include <algorithm>

BoxRows::BoxRows(Factory factory, ui::View* emptyState, QGraphicsItem* parent)
    : ui::View(parent), factory_(std::move(factory)), emptyState_(emptyState)
{
    setObjectName(QStringLiteral("BoxRows"));
    setFlexible(true, false);
    addSubview(emptyState_);
}

BoxRows::Kind BoxRows::kindOf(const BoxItem& item)
{
    return item.isFile() ? fileKind : item.isGroup() ? groupKind : textKind;
}

void BoxRows::setItems(const QList<BoxItem>& items)
{
    ui::View::Batch batch;
    items_ = items;
    emptyState_->setVisible(items_.isEmpty());
    // Empty, the column takes the list's height, so the empty state can stay in sight.
    setFlexible(true, items_.isEmpty());
    heights_.assign(static_cast<size_t>(items_.size()), 0);
    for (qsizetype i = 0; i < items_.size(); ++i)
        heights_[static_cast<size_t>(i)] = kindHeight_[kindOf(items_[i])];
    // Every built row is matched again by identity; build() keeps those still near the visible part.
    for (Built& row : built_)
        row.index = -1;
    recomputeTops();
    build();
    setNeedsLayout();
}

void BoxRows::refreshRows()
{
    ui::View::Batch batch;
    for (const Built& row : std::as_const(built_))
        factory_.refresh(row.view, row.item);
}

void BoxRows::setVisibleRect(const QRectF& rect)
{
    if (rect == visible_)
        return;
    visible_ = rect;
    build();
}

ui::View* BoxRows::rowFor(const QString& id) const
{
    const auto it = built_.constFind(id);
    return it == built_.constEnd() ? nullptr : it->view;
}

qreal BoxRows::rowTop(qsizetype index) const
{
    if (tops_.size() != heights_.size())
        recomputeTops();
    return index >= 0 && index < static_cast<qsizetype>(tops_.size()) ? tops_[static_cast<size_t>(index)] : 0;
}

void BoxRows::recomputeTops() const
{
    tops_.resize(heights_.size());
    qreal y = topInset;
    for (size_t i = 0; i < heights_.size(); ++i) {
        tops_[i] = y;
        y += heights_[i] + spacing;
    }
}

qsizetype BoxRows::firstIndexBelow(qreal y) const
{
    // The first row whose bottom lies below y.
    qsizetype low = 0;
    qsizetype high = static_cast<qsizetype>(tops_.size());
    while (low < high) {
        const qsizetype mid = (low + high) / 2;
        if (tops_[static_cast<size_t>(mid)] + heights_[static_cast<size_t>(mid)] < y)
            low = mid + 1;
        else
            high = mid;
    }
    return low;
}

void BoxRows::build()
{
    if (building_)
        return;
    building_ = true;
    ui::View::Batch batch;
    if (tops_.size() != heights_.size())
        recomputeTops();
    const qreal buildTop = visible_.top() - buildMargin;
    const qreal buildBottom = visible_.bottom() + buildMargin;

    QHash<QString, Built> previous;
    previous.swap(built_);
    const qsizetype count = items_.size();
    bool changed = false;
    for (qsizetype i = firstIndexBelow(buildTop); i < count && tops_[static_cast<size_t>(i)] <= buildBottom; ++i) {
        const BoxItem& item = items_[i];
        const QString id = item.id();
        if (built_.contains(id))
            continue; // the same identity twice: the first row stands for it
        auto kept = previous.find(id);
        if (kept != previous.end()) {
            Built row = *kept;
            previous.erase(kept);
            if (!(row.item == item))
                factory_.refresh(row.view, item);
            row.index = i;
            row.item = item;
            built_.insert(id, row);
            continue;
        }
        ui::View* view = factory_.make(item);
        addSubview(view);
        built_.insert(id, {i, item, view});
        const qreal height = view->idealSize().height();
        kindHeight_[kindOf(item)] = height;
        if (height != heights_[static_cast<size_t>(i)]) {
            heights_[static_cast<size_t>(i)] = height;
            changed = true;
        }
    }
    // Rows that left the list, or lie far from the visible part, go.
    const qreal keepTop = visible_.top() - keepMargin;
    const qreal keepBottom = visible_.bottom() + keepMargin;
    for (auto it = previous.begin(); it != previous.end(); ++it) {
        // A row the list change did not match again is gone.
        const qsizetype index = it->index;
        const bool stays = index >= 0 && index < count && items_[index] == it->item
            && tops_[static_cast<size_t>(index)] + heights_[static_cast<size_t>(index)] >= keepTop
            && tops_[static_cast<size_t>(index)] <= keepBottom && !built_.contains(it.key());
        if (stays) {
            built_.insert(it.key(), *it);
        } else {
            delete it->view;
        }
    }
    if (changed || measure())
        recomputeTops();
    place(contentRect());
    building_ = false;
    if (changed) {
        // The column's length changed: the scroll view measures it again.
        QPointer<BoxRows> self(this);
        platform::get<platform::Scheduler>().async([self] {
            if (self)
                self->setNeedsLayout();
        });
    }
}

bool BoxRows::measure() const
{
    bool changed = false;
    for (const Built& row : built_) {
        const qreal height = row.view->idealSize().height();
        qreal& known = heights_[static_cast<size_t>(row.index)];
        if (height != known) {
            known = height;
            changed = true;
        }
    }
    return changed;
}

QSizeF BoxRows::contentSize() const
{
    if (items_.isEmpty())
        return {0, emptyState_->idealSize().height()};
    if (measure() || tops_.size() != heights_.size())
        recomputeTops();
    return {0, tops_.back() + heights_.back() + bottomInset};
}

void BoxRows::layoutContent(const QRectF& rect)
{
    if (measure())
        recomputeTops();
    place(rect);
}

void BoxRows::place(const QRectF& rect)
{
    if (items_.isEmpty()) {
        const qreal height = emptyState_->idealSize().height();
        const qreal full = topInset + emptyLead + height + bottomInset;
        const qreal top = rect.height() >= full ? topInset + emptyLead : std::max<qreal>(0, (rect.height() - height) / 2);
        emptyState_->setGeometry(QRectF(rect.left(), rect.top() + top, rect.width(), height));
        return;
    }
    for (const Built& row : std::as_const(built_)) {
        const auto i = static_cast<size_t>(row.index);
        row.view->setGeometry(QRectF(rect.left(), rect.top() + tops_[i], rect.width(), heights_[i]));
    }
}
