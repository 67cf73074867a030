#pragma once

#include "ui/Binding.h"
#include "ui/View.h"

#include <functional>

namespace ui {
class TextEditor;
}

// The clipboard editor over the whole box panel: a card with a multi-line
// editor of the working copy and two buttons, cancel and save, over a dark
// backdrop that cancels when clicked. The text goes to the binding before
// either button acts and when the overlay goes (the panel folding), not at
// each key: the owner's copy would make every key copy a long text whole.
class ClipboardEditorOverlay : public ui::View {
    Q_OBJECT
public:
    ClipboardEditorOverlay(ui::Binding<QString> text, std::function<void()> onSave, std::function<void()> onCancel,
        QGraphicsItem* parent = nullptr);
    ~ClipboardEditorOverlay() override;

    ui::TextEditor* editor() const { return editor_; }
    // Hands the text to the binding; the buttons do so before they act.
    void keepText();

private:

    ui::Binding<QString> text_;
    std::function<void()> onSave_;
    std::function<void()> onCancel_;
    ui::TextEditor* editor_ = nullptr;
    bool closed_ = false;
};
