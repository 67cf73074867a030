#include "controlcenter/ControlCenterView.h"

ControlCenterView::ControlCenterView(SettingsManager& settingsManager, std::function<void()> onDismiss, QGraphicsItem* parent)
    : ui::View(parent), settingsManager_(settingsManager), onDismiss_(std::move(onDismiss))
{
    setObjectName(QStringLiteral("ControlCenterView"));
    Q_UNUSED(settingsManager_);
}
