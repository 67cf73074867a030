#pragma once

#include "panel/PanelSizeRule.h"
#include "platform/Scheduler.h"
#include "ui/AnimatedValue.h"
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
// it into the box as a note, a height that grows from 150 to 350 points once
// the pointer has rested on it for 2 seconds, and a double click that opens
// the editor.
class ClipboardSection : public ui::View {
    Q_OBJECT
public:
    ClipboardSection(BoxManager& boxManager, std::function<void()> onOpenEditor, QGraphicsItem* parent = nullptr);
    ~ClipboardSection() override;

    static constexpr double collapsedHeight = panel::PanelSizeRule::clipboardHeight;
    static constexpr double expandedHeight = panel::PanelSizeRule::clipboardExpandedHeight;
    static constexpr double hoverDelay = 2.0;
    // The most of a long text the section lays out; the editor has all of it.
    static constexpr qsizetype shownCharacters = 5000;

    bool isExpanded() const { return isExpanded_; }
    // The spring the section grows and shrinks with.
    static ui::Animation spring() { return ui::Animation::spring(0.4, 0.7); }
    // Told each time the section starts to grow or shrink.
    void setOnExpandedChanged(std::function<void(bool)> handler) { onExpandedChanged_ = std::move(handler); }
    // Keeps the text this far above the section's bottom edge.
    void setBottomInset(qreal inset);
    // The most height the panel has for the section; the grown section fills
    // that much rather than push the panel's top out of sight.
    void setRoom(qreal room);
    void hover(bool entered);
    // The save-to-box button: files the text unless it is empty or the placeholder.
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
    qreal room_ = expandedHeight;
    platform::TimerHandle hoverTimer_;
    ui::AnimatedValue height_;
    ui::TapArea* area_ = nullptr;
    ui::View* column_ = nullptr;
    ui::ScrollView* scroll_ = nullptr;
    ui::Text* text_ = nullptr;
};
