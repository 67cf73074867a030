/*
 * Builds a row of four 4-point circles whose visibility follows the HardwareStatus flags. refresh
 * runs once at construction and again on each changed signal. The Bluetooth and Wi-Fi dots carry a
 * half-opacity glow in their own colour.
 */
#include "panel/StatusDots.h"

#include "status/HardwareStatus.h"
#include "ui/Colors.h"
#include "ui/Shape.h"

namespace {

ui::Shape* dot(const char* name, QColor fill, bool glow)
{
    auto* d = ui::Shape::circle();
    d->setObjectName(QString::fromLatin1(name));
    d->setFrame(4, 4);
    d->setFill(fill);
    if (glow)
        d->setShadow(ui::Shadow(ui::colors::withOpacity(fill, 0.5), 1));
    return d;
}

} // namespace

StatusDots::StatusDots(HardwareStatus& status, QGraphicsItem* parent)
    : ui::HStack(6, Qt::AlignVCenter, parent), status_(status), bluetooth_(dot("StatusDots.bluetooth", ui::colors::blue(), true)),
      wifi_(dot("StatusDots.wifi", ui::colors::green(), true)),
      sidecar_(dot("StatusDots.sidecar", ui::colors::withOpacity(ui::colors::purple(), 0.6), false)),
      mic_(dot("StatusDots.mic", ui::colors::orange(), false))
{
    setObjectName(QStringLiteral("StatusDots"));
    for (ui::Shape* d : {bluetooth_, wifi_, sidecar_, mic_})
        addSubview(d);
    refresh();
    // With this as the context object, the connection ends when the dots are destroyed.
    connect(&status, &HardwareStatus::changed, this, &StatusDots::refresh);
}

void StatusDots::refresh()
{
    // The batch is held through all four visibility changes, so they are made under one
    // ui::View::Batch.
    ui::View::Batch batch;
    bluetooth_->setVisible(status_.isBluetoothOn());
    wifi_->setVisible(status_.isWiFiOn());
    sidecar_->setVisible(status_.isSidecarConnected());
    mic_->setVisible(status_.isMicInUse());
}
