#pragma once

#include "ui/View.h"

#include <functional>

class BoxManager;
class SettingsManager;
class QUndoStack;

// The file box tab; onDismiss closes it. Without an undo stack of its own it
// uses the one the panel offers.
class BoxView : public ui::View {
    Q_OBJECT
public:
    BoxView(BoxManager& boxManager, SettingsManager& settingsManager, std::function<void()> onDismiss,
        QUndoStack* undoManager = nullptr, QGraphicsItem* parent = nullptr);

private:
    BoxManager& boxManager_;
    SettingsManager& settingsManager_;
    std::function<void()> onDismiss_;
    QUndoStack* undoManager_;
};
