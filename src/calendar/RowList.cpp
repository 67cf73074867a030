#include "calendar/RowList.h"

#include "ui/ScrollView.h"

#include <algorithm>

RowList::RowList(int count, qreal spacing, Height height, Make make, QGraphicsItem* parent)
    : ui::View(parent), spacing_(spacing), make_(std::move(make))
{
    setFlexible(true, false);
    count = std::max(0, count);
    tops_.reserve(static_cast<size_t>(count));
    heights_.reserve(static_cast<size_t>(count));
    qreal top = 0;
    for (int i = 0; i < count; ++i) {
        const qreal h = std::max<qreal>(0, height(i));
        tops_.push_back(top);
        heights_.push_back(h);
        top += h + spacing_;
    }
}

QSizeF RowList::contentSize() const
{
    if (tops_.empty())
        return {0, 0};
    return {0, tops_.back() + heights_.back()};
}

QRectF RowList::window() const
{
    auto* scroll = dynamic_cast<const ui::ScrollView*>(parentItem());
    if (!scroll)
        return rect();
    return mapRectFromParent(scroll->contentRect()) & rect();
}

void RowList::setGeometry(const QRectF& rect)
{
    ui::View::setGeometry(rect);
    // A scroll moves the list without resizing it: the rows in view change.
    fill();
}

void RowList::layoutContent(const QRectF&)
{
    fill();
    for (auto it = rows_.cbegin(); it != rows_.cend(); ++it)
        place(it.key(), it.value());
}

void RowList::place(int index, ui::View* row)
{
    const QRectF area = contentRect();
    const QSizeF ideal = row->idealSize();
    row->setGeometry(QRectF(area.left(), area.top() + tops_[index], std::min(ideal.width(), area.width()), heights_[index]));
}

void RowList::fill()
{
    if (filling_ || tops_.empty())
        return;
    filling_ = true;
    const QRectF shown = window();
    // A screenful above and below stays made, so a scroll rarely waits for rows.
    const qreal margin = std::max<qreal>(shown.height(), 100);
    const qreal from = shown.top() - margin;
    const qreal to = shown.bottom() + margin;
    const auto first = static_cast<int>(std::upper_bound(tops_.begin(), tops_.end(), from) - tops_.begin()) - 1;
    const auto last = static_cast<int>(std::upper_bound(tops_.begin(), tops_.end(), to) - tops_.begin()) - 1;
    const int lo = std::max(0, first);
    const int hi = std::min(count() - 1, last);

    ui::View::Batch batch;
    for (auto it = rows_.begin(); it != rows_.end();) {
        if (it.key() < lo || it.key() > hi) {
            delete it.value();
            it = rows_.erase(it);
        } else {
            ++it;
        }
    }
    for (int i = lo; i <= hi && !shown.isEmpty(); ++i) {
        if (rows_.contains(i))
            continue;
        ui::View* row = make_(i);
        if (!row)
            continue;
        // Rows are placed here, not by the layout: they take no part in the list's size.
        row->setParentItem(this);
        rows_.insert(i, row);
        place(i, row);
    }
    filling_ = false;
}
