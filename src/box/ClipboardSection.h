#pragma once

#include "box/BoxTabSize.h"
#include "platform/Scheduler.h"
#include "ui/Animation.h"
#include "ui/View.h"

#include <functional>

class BoxManager;
namespace ui {
class ScrollView;
class TapArea;
class Text;
} // namespace ui

// The lower part of the box panel: the text last copied, a button that files
// it into the box as a note, and a double click that opens the editor. Once
// the pointer has rested on it for 2 seconds it asks to grow from 150 to 350
// points; the panel grows by that much, and the section fills the room the
// panel leaves it below the list.
class ClipboardSection : public ui::View {
    Q_OBJECT
public:
    ClipboardSection(BoxManager& boxManager, std::function<void()> onOpenEditor, QGraphicsItem* parent = nullptr);
    ~ClipboardSection() override;

    static constexpr double collapsedHeight = BoxTabSize::clipboardHeight;
    static constexpr double expandedHeight = BoxTabSize::clipboardExpandedHeight;
    static constexpr double hoverDelay = 2.0;
    // The most of a long text the section lays out; the editor has all of it.
    static constexpr qsizetype shownCharacters = 5000;

    bool isExpanded() const { return isExpanded_; }
    // The spring the section grows and shrinks with.
    static ui::Animation spring() { return ui::Animation::spring(0.4, 0.7); }
    // Told each time the section asks to grow or shrink.
    void setOnExpandedChanged(std::function<void(bool)> handler) { onExpandedChanged_ = std::move(handler); }
    // Keeps the text this far above the section's bottom edge.
    void setBottomInset(qreal inset);
    // The height the panel leaves for the section.
    void setRoom(qreal room);
    void hover(bool entered);
    // The save-to-box button: files the text unless it is empty or a notice.
    void saveToBox();
    const QString& shownText() const;

protected:
    void layoutContent(const QRectF& rect) override;

private:
    void refresh();
    void setExpanded(bool expanded);

    BoxManager& boxManager_;
    std::function<void()> onOpenEditor_;
    std::function<void(bool)> onExpandedChanged_;
    bool isExpanded_ = false;
    platform::TimerHandle hoverTimer_;
    ui::TapArea* area_ = nullptr;
    ui::View* column_ = nullptr;
    ui::ScrollView* scroll_ = nullptr;
    ui::Text* text_ = nullptr;
};
