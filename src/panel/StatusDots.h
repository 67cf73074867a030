#pragma once

#include "ui/Stack.h"

class HardwareStatus;
namespace ui {
class Shape;
}

// Up to four tiny dots for Bluetooth, Wi-Fi, a Sidecar display and a
// microphone in use, in a centred row; absent dots take no room.
class StatusDots : public ui::HStack {
    Q_OBJECT
public:
    explicit StatusDots(HardwareStatus& status, QGraphicsItem* parent = nullptr);

    // Follows the device status poller's flags.
    void refresh();

private:
    HardwareStatus& status_;
    ui::Shape* bluetooth_;
    ui::Shape* wifi_;
    ui::Shape* sidecar_;
    ui::Shape* mic_;
};
