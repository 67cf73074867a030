#include "box/BoxView.h"

BoxView::BoxView(BoxManager& boxManager, SettingsManager& settingsManager, std::function<void()> onDismiss,
    platform::UndoManager* undoManager, QGraphicsItem* parent)
    : ui::View(parent), boxManager_(boxManager), settingsManager_(settingsManager), onDismiss_(std::move(onDismiss)),
      undoManager_(undoManager)
{
    setObjectName(QStringLiteral("BoxView"));
    Q_UNUSED(boxManager_);
    Q_UNUSED(settingsManager_);
    Q_UNUSED(undoManager_);
}
