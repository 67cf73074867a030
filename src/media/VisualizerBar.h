#pragma once

#include <limits>

// One thin bar of the visualizer: while playing it jumps to a random height
// five to twenty times a second, swinging there and back until the next jump;
// at rest it stands 2 points high. A value its row moves on the row's frame
// clock (times in seconds on that clock), so no bar has a timer of its own.
class VisualizerBar {
public:
    VisualizerBar(bool isPlaying, double now);

    bool isPlaying() const { return isPlaying_; }
    void setIsPlaying(bool isPlaying, double now);
    // The height the bar is headed for (its state); the drawn one follows it.
    double height() const { return height_; }
    double shownHeight(double now) const;

    // One step of the height loop: a new height, and when the next step is due.
    void updateHeight(double now);
    // Runs the steps due by now, each at its due time; false once the bar stands still.
    bool advance(double now);
    double nextStep() const { return nextStep_; }

    static constexpr double restHeight = 2.0;
    // How long a height stands before the next step.
    static constexpr double shortestDelay = 0.05;
    static constexpr double longestDelay = 0.2;
    static constexpr double width = 2.0;

private:
    bool isPlaying_;
    double height_ = restHeight;
    // The swing under way: from one height to another over a duration from a
    // start, there and back for ever while playing, once when coming to rest.
    double from_ = restHeight;
    double to_ = restHeight;
    double duration_ = 0.2;
    double start_ = 0;
    bool repeats_ = false;
    double nextStep_ = std::numeric_limits<double>::infinity();
};
