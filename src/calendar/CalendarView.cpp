#include "calendar/CalendarView.h"

CalendarView::CalendarView(CalendarManager& calendarManager, std::function<void()> onDismiss, QGraphicsItem* parent)
    : ui::View(parent), calendarManager_(calendarManager), onDismiss_(std::move(onDismiss))
{
    setObjectName(QStringLiteral("CalendarView"));
    Q_UNUSED(calendarManager_);
}
