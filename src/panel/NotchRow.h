#pragma once

#include "panel/NotchShape.h"
#include "panel/NotchView.h"
#include "ui/Animation.h"
#include "ui/Stack.h"

class PanelContent;
class MiniTimerRow;
namespace ui {
class Shape;
class ZStack;
}

// The notch row: the left ear, the notch and the right ear. The ears (only
// while collapsed with the hot zones on) open their chosen tab on hover or
// click. The notch stacks the copy ripple ring, the panel content and, while
// expanded, the top timer row; the dictation level meter lies over it.
class NotchRow : public ui::HStack {
    Q_OBJECT
public:
    static constexpr qreal earWidth = 40;
    static constexpr qreal earHeight = 45;

    explicit NotchRow(NotchView& root, QGraphicsItem* parent = nullptr);

    // A new state: ears, timer row and meter follow.
    void update(const NotchView::Derived& d, const ui::Animation& animation);
    // The outline now, and the ripple ring's scale and opacity.
    void setShape(const NotchShape& shape);
    void setRipple(double scale, double opacity);

    PanelContent* content() const { return content_; }

private:
    ui::Shape* makeEar(const char* name, bool left);
    void refreshTimerRow();
    void refreshMeter();

    NotchView& root_;
    NotchShape shape_{220, 38, 44, 15};
    ui::Shape* leftEar_;
    ui::Shape* rightEar_;
    ui::ZStack* notch_;
    ui::Shape* ring_;
    PanelContent* content_;
    MiniTimerRow* timerRow_ = nullptr;
    ui::View* meter_ = nullptr;
    bool meterBars_ = false;
    bool expanded_ = false;
};
