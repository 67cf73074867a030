/*
 * Builds the month column from two private views stacked by MonthGrid: Columns places the weekday
 * letters, and Days draws every day cell in one paint. Both share slotRect and columnsSize, so
 * each letter lines up over its days. Days caches the month's days, its leading blanks and each
 * day's marks, all read from CalendarManager. Its refresh reloads the days only when the month
 * changes and repaints only the cells whose marks changed. MonthGrid's public queries take 1-based
 * days and forward them to Days.
 */
#include "calendar/MonthGrid.h"

#include "calendar/CalendarManager.h"
#include "platform/Platform.h"
#include "platform/Scheduler.h"
#include "ui/Colors.h"
#include "ui/Text.h"

#include <QFontMetricsF>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

using ui::Font;

namespace {

QDate localDay(const QDateTime& instant)
{
    // Converting to local time makes days compare by the user's calendar date.
    return instant.toLocalTime().date();
}

// Where the item of a place sits: seven equal columns, rows of the given
// height, each item centred in its slot.
QRectF slotRect(const QRectF& area, int place, qreal rowHeight, QSizeF item)
{
    // The column width is the width left after six gaps, split seven ways and never negative.
    // Place 9 falls in column 9 % 7 = 2 of row 9 / 7 = 1.
    const qreal column = std::max<qreal>(0, (area.width() - 6 * MonthGrid::columnSpacing) / 7);
    const QRectF slot(area.left() + (place % 7) * (column + MonthGrid::columnSpacing),
        area.top() + (place / 7) * (rowHeight + MonthGrid::rowSpacing), column, rowHeight);
    // The item is centred on its slot and may overhang the slot when larger than it.
    return {slot.center().x() - item.width() / 2, slot.center().y() - item.height() / 2, item.width(), item.height()};
}

QSizeF columnsSize(int places, qreal rowHeight)
{
    // Rounds up to whole weeks: 3 blanks plus 31 days is 34 places, which makes 5 rows. No places
    // gives no height. The width is a floor of 10 points per column, which the flexible views
    // stretch.
    const int rows = (places + 6) / 7;
    return {7 * 10 + 6 * MonthGrid::columnSpacing, rows > 0 ? rows * rowHeight + (rows - 1) * MonthGrid::rowSpacing : 0};
}

} // namespace

// The weekday letters, one to a column.
class MonthGrid::Columns : public ui::View {
public:
    explicit Columns(qreal rowHeight) : rowHeight_(rowHeight) { setFlexible(true, false); }

protected:
    QSizeF contentSize() const override { return columnsSize(static_cast<int>(subviews().size()), rowHeight_); }
    void layoutContent(const QRectF& rect) override
    {
        int place = 0;
        for (View* v : subviews())
            v->setGeometry(slotRect(rect, place++, rowHeight_, v->idealSize()));
    }

private:
    qreal rowHeight_;
};

// The days of the month after their leading blanks, drawn as one item (the
// panel clips every item to its outline, which makes each item drawn cost
// alike): a number, on a white circle when selected, ringed in blue when it
// is today and not selected. A click on a day selects it.
class MonthGrid::Days : public ui::View {
public:
    explicit Days(CalendarManager& calendarManager) : calendarManager_(calendarManager)
    {
        setFlag(ItemHasNoContents, false);
        setAcceptedMouseButtons(Qt::LeftButton);
        setFlexible(true, false);
    }

    // Reads the month from the store when it changed, then the marks.
    void refresh()
    {
        // Reduced to the first of the month, so any instant within the month compares equal; an
        // invalid date gives a null date.
        const QDate month = localDay(calendarManager_.currentMonth());
        const QDate first = month.isValid() ? QDate(month.year(), month.month(), 1) : QDate();
        // An empty day list also forces a reload, which covers the first call.
        if (first != shownMonth_ || days_.isEmpty()) {
            shownMonth_ = first;
            days_ = calendarManager_.daysInMonth();
            // A first weekday of 1 gives no blanks and 7 gives six. Values outside that range are
            // clamped, so the grid never shifts a whole row.
            blanks_ = std::clamp(calendarManager_.firstWeekdayOfMonth() - 1, 0, 6);
            // New days start with no marks and get a full repaint, so the loop below only sets the
            // marks that apply.
            marks_.assign(days_.size(), Marks{});
            setNeedsLayout();
            update();
        }
        const QDate selected = localDay(calendarManager_.selectedDate());
        const QDate today = localDay(platform::get<platform::Scheduler>().now());
        for (qsizetype i = 0; i < days_.size(); ++i) {
            const QDate day = localDay(days_[i]);
            const Marks marks{day == selected, day == today};
            if (marks_[i] != marks) {
                marks_[i] = marks;
                // Repaints just the cell whose marks changed.
                update(cellRect(static_cast<int>(i)));
            }
        }
    }

    int count() const { return static_cast<int>(days_.size()); }
    int blanks() const { return blanks_; }
    Marks marks(int index) const { return marks_[index]; }
    QRectF cellRect(int index) const
    {
        // The blanks come first, so day index 0 lands after the empty leading slots.
        return slotRect(contentRect(), blanks_ + index, cellSide, QSizeF(cellSide, cellSide));
    }

    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override
    {
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setRenderHint(QPainter::TextAntialiasing);
        const QFont regular = Font::system(11).toQFont();
        const QFont bold = Font::system(11, Font::Weight::bold).toQFont();
        for (int i = 0; i < count(); ++i) {
            const QRectF box = cellRect(i);
            const Marks m = marks_[i];
            // Selection wins over today: a selected today shows the white circle, not the ring.
            if (m.selected) {
                QPainterPath circle;
                circle.addEllipse(box);
                painter->fillPath(circle, Qt::white);
            } else if (m.today) {
                // A 1-point ring, kept inside the cell.
                painter->setPen(QPen(ui::colors::withOpacity(ui::colors::blue(), 0.5), 1));
                painter->setBrush(Qt::NoBrush);
                // Inset by half the 1-point pen, so the stroke stays inside the cell.
                painter->drawEllipse(box.adjusted(0.5, 0.5, -0.5, -0.5));
            }
            painter->setFont(m.selected || m.today ? bold : regular);
            painter->setPen(m.selected ? QColor(Qt::black) : m.today ? ui::colors::blue() : QColor(Qt::white));
            painter->drawText(box, Qt::AlignCenter, QString::number(localDay(days_[i]).day()));
        }
    }

protected:
    QSizeF contentSize() const override { return columnsSize(blanks_ + count(), cellSide); }

    // The press is taken only over a day, which is what delivers the release here. Presses
    // elsewhere go on to the items below.
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override { event->setAccepted(dayAt(event->pos()) >= 0); }
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override
    {
        const int index = dayAt(event->pos());
        // The day is selected only when press and release fall on the same cell, so dragging off a
        // day cancels the click.
        if (index >= 0 && index == dayAt(event->buttonDownPos(Qt::LeftButton)))
            calendarManager_.selectDate(days_[index]);
    }

private:
    int dayAt(QPointF point) const
    {
        for (int i = 0; i < count(); ++i) {
            if (cellRect(i).contains(point))
                return i;
        }
        return -1;
    }

    CalendarManager& calendarManager_;
    QDate shownMonth_;
    QList<QDateTime> days_;
    int blanks_ = 0;
    std::vector<Marks> marks_;
};

MonthGrid::MonthGrid(CalendarManager& calendarManager, QGraphicsItem* parent)
    : ui::VStack(8, Qt::AlignHCenter, parent), calendarManager_(calendarManager)
{
    setObjectName(QStringLiteral("MonthGrid"));
    setFrame(200, std::nullopt);

    const Font letterFont = Font::system(10, Font::Weight::bold);
    // The letter row is as tall as the letter font's height, rounded up.
    auto* letters = new Columns(std::ceil(QFontMetricsF(letterFont.toQFont()).height()));
    letters->setObjectName(QStringLiteral("MonthGrid.weekdays"));
    for (const char* letter : {"S", "M", "T", "W", "T", "F", "S"})
        letters->addSubview(new ui::Text(QString::fromLatin1(letter), letterFont, ui::colors::withOpacity(Qt::white, 0.4)));
    addSubview(letters);

    days_ = new Days(calendarManager_);
    days_->setObjectName(QStringLiteral("MonthGrid.days"));
    addSubview(days_);
    // Reads the store once at construction, so the grid is filled before its first layout.
    refresh();
}

void MonthGrid::refresh()
{
    days_->refresh();
}

QRectF MonthGrid::dayRect(int day) const
{
    // Days are 1-based. Day 0 or any day past the month's end gives an empty rectangle.
    if (day < 1 || day > days_->count())
        return {};
    return days_->mapRectToScene(days_->cellRect(day - 1));
}

int MonthGrid::dayCount() const
{
    return days_->count();
}

int MonthGrid::blankCount() const
{
    return days_->blanks();
}

MonthGrid::Marks MonthGrid::marks(int day) const
{
    // Outside the month, both marks read false.
    return day >= 1 && day <= days_->count() ? days_->marks(day - 1) : Marks{};
}
