#pragma once

#include "ui/View.h"

#include <QHash>

#include <functional>
#include <vector>

// The rows of a long list as the content of a vertical scroll view: every
// row takes its room, but only the rows in or near the scroll view's window
// exist as items, made when they come near it and dropped when they move far
// away. Each row keeps the width of its own content, never more than the
// list's. Row heights are known up front, so the list's length is exact.
class RowList : public ui::View {
    Q_OBJECT
public:
    using Make = std::function<ui::View*(int index)>;
    using Height = std::function<qreal(int index)>;

    RowList(int count, qreal spacing, Height height, Make make, QGraphicsItem* parent = nullptr);

    int count() const { return static_cast<int>(tops_.size()); }
    // The row's top in the list's coordinates.
    qreal rowTop(int index) const { return tops_[index]; }
    // The row's item, while it exists.
    ui::View* row(int index) const { return rows_.value(index, nullptr); }
    // The items that exist, by index.
    const QHash<int, ui::View*>& rows() const { return rows_; }

    void setGeometry(const QRectF& rect) override;
    using ui::View::setGeometry;

protected:
    QSizeF contentSize() const override;
    void layoutContent(const QRectF& rect) override;

private:
    // The part of the list that the scroll view shows, in the list's coordinates.
    QRectF window() const;
    void fill();
    void place(int index, ui::View* row);

    std::vector<qreal> tops_;
    std::vector<qreal> heights_;
    qreal spacing_;
    Make make_;
    QHash<int, ui::View*> rows_;
    bool filling_ = false;
};
