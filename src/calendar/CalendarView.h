#pragma once

#include "ui/View.h"

#include <functional>

class CalendarManager;

// The calendar tab; onDismiss closes it.
class CalendarView : public ui::View {
    Q_OBJECT
public:
    CalendarView(CalendarManager& calendarManager, std::function<void()> onDismiss, QGraphicsItem* parent = nullptr);

private:
    CalendarManager& calendarManager_;
    std::function<void()> onDismiss_;
};
