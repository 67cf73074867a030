#pragma once

#include "calendar/DetailOverlay.h"
#include "platform/EventStore.h"

// The card of one event: title, time, location, notes and address.
class EventDetailOverlay : public DetailOverlay {
    Q_OBJECT
public:
    EventDetailOverlay(platform::EventRef event, std::function<void()> onClose, QGraphicsItem* parent = nullptr);

    const platform::EventRef& item() const { return event_; }
    // The start with its date, then the end's time on a line of its own.
    static QString timeText(const platform::Event& event);

private:
    platform::EventRef event_;
};
