#pragma once

#include "platform/Scheduler.h"
#include "ui/AnimatedValue.h"
#include "ui/View.h"

#include <memory>

// One thin bar of the visualizer: while playing it jumps to a random height
// five to twenty times a second, swinging there and back until the next jump;
// at rest it stands 2 points high. It stands on the bottom of its frame.
class VisualizerBar : public ui::View {
    Q_OBJECT
public:
    explicit VisualizerBar(bool isPlaying, QGraphicsItem* parent = nullptr);
    ~VisualizerBar() override;

    bool isPlaying() const { return isPlaying_; }
    void setIsPlaying(bool isPlaying);
    // The height the bar is headed for (its state); the drawn one follows it.
    double height() const { return height_; }
    double shownHeight() const { return shown_.value(); }

    // One step of the height loop.
    void updateHeight();

    static constexpr double restHeight = 2.0;
    static constexpr double width = 2.0;

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

protected:
    QSizeF contentSize() const override { return {width, restHeight}; }

private:
    void swing();

    bool isPlaying_;
    double height_ = restHeight;
    ui::AnimatedValue shown_{restHeight};
    // The ends of the current swing and its duration.
    double swingFrom_ = restHeight;
    double swingDuration_ = 0.2;
    bool swinging_ = false;
    platform::TimerHandle nextStep_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
