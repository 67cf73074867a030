#pragma once

#include "ui/AnimatedValue.h"
#include "ui/View.h"

#include <array>
#include <memory>

class SpeechManager;

// Forty thin white bars, tallest in the middle, jittering with the speech
// service's input level: 120 x 15 points, hanging from the top.
class WaveformView : public ui::View {
    Q_OBJECT
public:
    static constexpr int barCount = 40;

    explicit WaveformView(SpeechManager& speechManager, QGraphicsItem* parent = nullptr);

    // A bar's height in points for a level, with a random factor from 0.5 to 1.
    static double height(int index, double level, double random);
    // The heights drawn now.
    double barHeight(int index) const { return heights_[static_cast<size_t>(index)]->value(); }

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    // Fresh random heights on every publication; animated when the level moved.
    void evaluate();

    SpeechManager& speechManager_;
    float lastLevel_ = 0;
    std::array<std::unique_ptr<ui::AnimatedValue>, barCount> heights_;
};
