/*
 * Fills the generic detail card with one event's rows in a fixed order: the bold title, the time
 * span, and then the location, notes and address, each only when present. The location and notes
 * are also skipped when empty. The address row is the only one made as a link, so DetailRow
 * decides whether a click may open it.
 */
#include "calendar/EventDetailOverlay.h"

#include "calendar/CalendarView.h"
#include "calendar/DetailRow.h"

EventDetailOverlay::EventDetailOverlay(platform::EventRef event, std::function<void()> onClose, QGraphicsItem* parent)
    : DetailOverlay(QStringLiteral("Event Details"), QSizeF(300, 250), std::move(onClose), parent), event_(std::move(event))
{
    setObjectName(QStringLiteral("EventDetailOverlay"));
    // A null event leaves the card with only its title and close button.
    if (!event_)
        return;
    addRow(new DetailRow(QStringLiteral("text.alignleft"), event_->title, ui::Font::system(16, ui::Font::Weight::bold)));
    addRow(new DetailRow(QStringLiteral("clock"), timeText(*event_)));
    if (event_->location && !event_->location->isEmpty())
        addRow(new DetailRow(QStringLiteral("mappin.and.ellipse"), *event_->location));
    if (event_->notes && !event_->notes->isEmpty())
        addRow(new DetailRow(QStringLiteral("note.text"), *event_->notes));
    if (event_->URL)
        addRow(new DetailRow(QStringLiteral("link"), event_->URL->toString(QUrl::FullyEncoded), ui::Font::system(13), true));
}

QString EventDetailOverlay::timeText(const platform::Event& event)
{
    // Only the end's time is shown, with no date, even when the event ends on a later day.
    return CalendarView::dateTimeString(event.startDate) + QStringLiteral(" -\n") + CalendarView::timeString(event.endDate);
}
