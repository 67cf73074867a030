#pragma once

#include "calendar/DetailOverlay.h"
#include "platform/EventStore.h"

// The card of one reminder: title, due date, notes and priority.
class ReminderDetailOverlay : public DetailOverlay {
    Q_OBJECT
public:
    ReminderDetailOverlay(platform::ReminderRef reminder, std::function<void()> onClose, QGraphicsItem* parent = nullptr);

    const platform::ReminderRef& item() const { return reminder_; }

private:
    platform::ReminderRef reminder_;
};
