#pragma once

#include "ui/Binding.h"
#include "ui/View.h"

#include <functional>

namespace ui {
class TextEditor;
}

// The clipboard editor over the whole box panel: a card with a multi-line
// editor of the working copy and two buttons, cancel and save, over a dark
// backdrop that cancels when clicked. It keeps nothing of its own: every
// keystroke goes to the text binding.
class ClipboardEditorOverlay : public ui::View {
    Q_OBJECT
public:
    ClipboardEditorOverlay(ui::Binding<QString> text, std::function<void()> onSave, std::function<void()> onCancel,
        QGraphicsItem* parent = nullptr);

    ui::TextEditor* editor() const { return editor_; }

private:
    ui::Binding<QString> text_;
    std::function<void()> onSave_;
    std::function<void()> onCancel_;
    ui::TextEditor* editor_ = nullptr;
};
