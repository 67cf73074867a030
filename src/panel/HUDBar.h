#pragma once

#include "ui/ZStack.h"

class HardwareMonitor;
namespace ui {
class Button;
class Symbol;
}

// The HUD model's level as a short bar with a knob, and under it the icon of
// the kind shown. Pressing or dragging along the bar (or in the 40 points
// above it) sets the level; clicking the speaker toggles the mute flag.
class HUDBar : public ui::ZStack {
    Q_OBJECT
public:
    static constexpr qreal trackLength = 120;

    explicit HUDBar(HardwareMonitor& monitor, QGraphicsItem* parent = nullptr);

    void refresh();
    // The level shown (by the kind on show) and its fill width in points.
    double level() const;
    static qreal fillWidth(double level);
    // A press or drag at x points from the track's leading end.
    void dragTo(qreal x);

private:
    class Track;
    HardwareMonitor& monitor_;
    Track* track_;
    ui::Button* icon_;
    ui::Symbol* symbol_;
};
