#pragma once

#include "media/VisualizerBar.h"
#include "platform/Scheduler.h"
#include "ui/View.h"

#include <QImage>

#include <optional>
#include <vector>

// A decorative row of bars, one every 3 points of the width it is given,
// standing on its bottom edge and faded in and out over the outer thirds.
// One frame clock moves all bars, and only while the row is shown and a bar
// moves; each frame repaints only the strip the bars stand in. Pointer input
// passes through it.
class WaveformVisualizer : public ui::View {
    Q_OBJECT
public:
    explicit WaveformVisualizer(bool isPlaying, QGraphicsItem* parent = nullptr);
    ~WaveformVisualizer() override;

    bool isPlaying() const { return isPlaying_; }
    void setIsPlaying(bool isPlaying);

    const std::vector<VisualizerBar>& bars() const { return bars_; }
    static int barCount(qreal width);
    // The column bar i stands in (its full height), in the row's coordinates,
    // and the strength the fading mask leaves it.
    QRectF column(size_t i) const;
    double maskOpacity(size_t i) const;
    // The frame clock runs.
    bool isTicking() const { return clock_.has_value(); }

    // The bars only decorate: half the usual frame rate halves what playing
    // costs, and the swings are still sampled at each frame's own time.
    static constexpr double frameInterval = 1.0 / 30.0;

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

protected:
    QSizeF contentSize() const override { return {0, 0}; }
    bool hasFlexibleContent(Qt::Orientation) const override { return true; }
    void layoutContent(const QRectF& rect) override;
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;

private:
    static double now();
    void frame();
    // Draws the rectangle in every view showing the row, now.
    void repaintNow(const QRectF& rect);
    // Starts the clock when something is to move on screen, stops it when not.
    void updateClock();

    bool isPlaying_;
    std::vector<VisualizerBar> bars_;
    // What each bar was last drawn at, so a frame repaints only what moved.
    std::vector<double> drawn_;
    QRectF area_;
    // The bars' strip as drawn last, in device pixels; kept to spare an allocation per frame.
    QImage strip_;
    std::optional<platform::TimerHandle> clock_;
};
