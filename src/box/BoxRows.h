#pragma once

#include "box/BoxItem.h"
#include "ui/View.h"

#include <QHash>
#include <QRectF>

#include <functional>
#include <vector>

// The rows of the box list, in a column with 8 points between rows, 40
// points above the first and 10 below the last; an empty box shows the empty
// state 85 points down, or centred in a list too short for that blank space.
// Only the rows near the visible part exist: the others are estimated by the
// height of a row of their kind, so a box of thousands of files opens and
// scrolls at once.
// Rows are matched to items by identity when the list changes.
class BoxRows : public ui::View {
    Q_OBJECT
public:
    struct Factory {
        std::function<ui::View*(const BoxItem&)> make;
        // The same item (same identity) with new content or selection.
        std::function<void(ui::View*, const BoxItem&)> refresh;
    };

    static constexpr qreal topInset = 40;
    static constexpr qreal bottomInset = 10;
    // The blank of the empty state above its symbol, with the space after it.
    static constexpr qreal emptyLead = 45;
    static constexpr qreal spacing = 8;
    // How far beyond the visible part rows are built, and kept.
    static constexpr qreal buildMargin = 200;
    static constexpr qreal keepMargin = 600;

    BoxRows(Factory factory, ui::View* emptyState, QGraphicsItem* parent = nullptr);

    void setItems(const QList<BoxItem>& items);
    const QList<BoxItem>& items() const { return items_; }
    // Runs the factory's refresh on every row that exists (the selection moved).
    void refreshRows();
    // The part of the column on screen, in its own coordinates.
    void setVisibleRect(const QRectF& rect);

    int builtCount() const { return static_cast<int>(built_.size()); }
    // The row of an item, when it exists.
    ui::View* rowFor(const QString& id) const;
    // Where the row of an index starts, from the top of the column.
    qreal rowTop(qsizetype index) const;

protected:
    QSizeF contentSize() const override;
    bool hasFlexibleContent(Qt::Orientation orientation) const override { return orientation == Qt::Horizontal; }
    void layoutContent(const QRectF& rect) override;

private:
    struct Built {
        qsizetype index;
        BoxItem item;
        ui::View* view;
    };

    enum Kind { fileKind, groupKind, textKind };
    static Kind kindOf(const BoxItem& item);
    // Builds the rows near the visible part and drops those far from it.
    void build();
    // Reads the heights of the built rows; true when one changed.
    bool measure() const;
    void recomputeTops() const;
    void place(const QRectF& rect);
    qsizetype firstIndexBelow(qreal y) const;

    Factory factory_;
    ui::View* emptyState_;
    QList<BoxItem> items_;
    QHash<QString, Built> built_;
    QRectF visible_;
    mutable std::vector<qreal> heights_;
    mutable std::vector<qreal> tops_;
    mutable qreal kindHeight_[3] = {36, 36, 42};
    bool building_ = false;
};
