#pragma once

#include "ui/View.h"

#include <vector>

class VisualizerBar;

// A decorative row of bars, one every 3 points of the width it is given,
// standing on its bottom edge and faded in and out over the outer thirds.
// Pointer input passes through it.
class WaveformVisualizer : public ui::View {
    Q_OBJECT
public:
    explicit WaveformVisualizer(bool isPlaying, QGraphicsItem* parent = nullptr);

    bool isPlaying() const { return isPlaying_; }
    void setIsPlaying(bool isPlaying);

    const std::vector<VisualizerBar*>& bars() const { return bars_; }
    static int barCount(qreal width);

protected:
    QSizeF contentSize() const override { return {0, 0}; }
    bool hasFlexibleContent(Qt::Orientation) const override { return true; }
    void layoutContent(const QRectF& rect) override;

private:
    bool isPlaying_;
    std::vector<VisualizerBar*> bars_;
};
