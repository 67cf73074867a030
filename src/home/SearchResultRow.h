#pragma once

#include "ui/AnimatedValue.h"
#include "ui/View.h"

namespace ui {
class Shape;
class Text;
}

// One matching search entry: a magnifying glass and the entry's text on a
// faint rounded bar, 30 points high. It answers the pointer only: entering,
// the glass turns blue, grows, spins once about its vertical axis and glows,
// the text brightens and the bar lights up; leaving springs it all back. A
// click does nothing.
class SearchResultRow : public ui::View {
    Q_OBJECT
public:
    explicit SearchResultRow(const QString& text, QGraphicsItem* parent = nullptr);
    ~SearchResultRow() override;

    const QString& text() const { return text_; }
    bool isHovering() const { return isHovering_; }
    // How far the look has moved towards hovered (0 to 1; a spring may overshoot).
    double hoverProgress() const { return progress_.value(); }

    // The pointer entering (true) or leaving the row.
    void setHovering(bool hovering);

private:
    class Glass;
    void apply(double progress);

    QString text_;
    bool isHovering_ = false;
    ui::AnimatedValue progress_;
    Glass* glass_;
    ui::Text* label_;
    ui::Shape* bar_;
};
