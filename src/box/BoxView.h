#pragma once

#include "ui/View.h"

#include <functional>

class BoxManager;
class SettingsManager;
namespace platform {
class UndoManager;
}

// The file box tab; onDismiss closes it. Its edits register with the undo
// manager the panel's window offers (the Edit menu's Undo and Redo).
class BoxView : public ui::View {
    Q_OBJECT
public:
    BoxView(BoxManager& boxManager, SettingsManager& settingsManager, std::function<void()> onDismiss,
        platform::UndoManager* undoManager = nullptr, QGraphicsItem* parent = nullptr);

private:
    BoxManager& boxManager_;
    SettingsManager& settingsManager_;
    std::function<void()> onDismiss_;
    platform::UndoManager* undoManager_;
};
