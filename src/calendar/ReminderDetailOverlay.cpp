#include "calendar/ReminderDetailOverlay.h"

#include "calendar/CalendarView.h"
#include "calendar/DetailRow.h"

ReminderDetailOverlay::ReminderDetailOverlay(platform::ReminderRef reminder, std::function<void()> onClose,
    QGraphicsItem* parent)
    : DetailOverlay(QStringLiteral("Reminder"), QSizeF(280, 220), std::move(onClose), parent), reminder_(std::move(reminder))
{
    setObjectName(QStringLiteral("ReminderDetailOverlay"));
    if (!reminder_)
        return;
    addRow(new DetailRow(QStringLiteral("checkmark.circle"), reminder_->title, ui::Font::system(16, ui::Font::Weight::bold)));
    if (const auto due = CalendarView::dueDate(*reminder_))
        addRow(new DetailRow(QStringLiteral("calendar"), QStringLiteral("Due: ") + CalendarView::dateTimeString(*due)));
    if (reminder_->notes && !reminder_->notes->isEmpty())
        addRow(new DetailRow(QStringLiteral("note.text"), *reminder_->notes));
    if (reminder_->priority > 0)
        addRow(new DetailRow(QStringLiteral("exclamationmark.circle"), QStringLiteral("Priority: %1").arg(reminder_->priority)));
}
