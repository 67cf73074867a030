#pragma once

#include "ui/Stack.h"


class CalendarManager;

// The calendar tab's left column: the weekday letters over the days of the
// shown month, weeks starting on Sunday. A click on a day selects it.
class MonthGrid : public ui::VStack {
    Q_OBJECT
public:
    static constexpr qreal columnSpacing = ui::Stack::defaultSpacing;
    static constexpr qreal rowSpacing = 8;
    static constexpr qreal cellSide = 24;

    explicit MonthGrid(CalendarManager& calendarManager, QGraphicsItem* parent = nullptr);

    // Reads the store again: the month's days when the month changed, and
    // the marks of the selected day and of today.
    void refresh();

    // Where a day of the shown month is drawn, in scene coordinates; empty
    // for a day the month does not have.
    QRectF dayRect(int day) const;
    int dayCount() const;
    int blankCount() const;

    struct Marks {
        bool selected = false;
        bool today = false;
        friend bool operator==(const Marks&, const Marks&) = default;
    };
    Marks marks(int day) const;

private:
    class Columns;
    class Days;

    CalendarManager& calendarManager_;
    Days* days_ = nullptr;
};
