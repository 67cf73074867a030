#include "clock/ClockView.h"

ClockView::ClockView(ClockManager& clockManager, SettingsManager& settingsManager, std::function<void()> onDismiss, QGraphicsItem* parent)
    : ui::View(parent), clockManager_(clockManager), settingsManager_(settingsManager), onDismiss_(std::move(onDismiss))
{
    setObjectName(QStringLiteral("ClockView"));
    Q_UNUSED(clockManager_);
    Q_UNUSED(settingsManager_);
}
