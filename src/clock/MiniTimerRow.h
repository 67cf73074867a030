#pragma once

#include "clock/StopwatchModel.h"
#include "clock/TimerModel.h"
#include "ui/View.h"

#include <optional>

class ClockManager;
namespace ui {
class Button;
class HStack;
class Shape;
class Symbol;
class Text;
}

// One timer or stopwatch in a single 40-point row: its time at the leading
// end, small round buttons at the trailing end that send commands to the
// clock engine. It shows the snapshot it was given (a timer wins over a
// stopwatch; with neither it shows nothing); its owner hands it a fresh one.
class MiniTimerRow : public ui::View {
    Q_OBJECT
public:
    MiniTimerRow(ClockManager& clockManager, qreal width, std::optional<TimerModel> timer = std::nullopt,
        std::optional<StopwatchModel> stopwatch = std::nullopt, QGraphicsItem* parent = nullptr);

    // A new snapshot or width; unchanged input changes nothing on screen.
    void set(qreal width, std::optional<TimerModel> timer, std::optional<StopwatchModel> stopwatch);

    qreal width() const { return width_; }
    const std::optional<TimerModel>& timer() const { return timer_; }
    const std::optional<StopwatchModel>& stopwatch() const { return stopwatch_; }

private:
    enum class Kind { none, timer, ringingTimer, stopwatch };
    Kind kind() const;
    void rebuild();
    void refresh();
    struct CircleButton {
        ui::Button* button;
        ui::Shape* circle;
        ui::Symbol* symbol;
    };
    CircleButton circleButton(const QString& objectName, const QString& symbol, QColor fill, QColor glyph);

    ClockManager& clockManager_;
    qreal width_;
    std::optional<TimerModel> timer_;
    std::optional<StopwatchModel> stopwatch_;
    ui::HStack* row_ = nullptr;
    Kind builtKind_ = Kind::none;
    ui::Text* time_ = nullptr;
    ui::Button* first_ = nullptr;
    ui::Symbol* firstSymbol_ = nullptr;
    ui::Button* remove_ = nullptr;
};
