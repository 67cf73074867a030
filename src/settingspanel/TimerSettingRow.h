#pragma once

#include "ui/Binding.h"
#include "ui/View.h"

#include <QColor>

class SettingsRow;
namespace ui {
class Button;
class Text;
}

// The editor of a delay in seconds: minus, the delay as text, plus. The
// buttons step by half a second; a click on the text switches to minutes,
// where they step by a whole minute. Every press writes the binding once.
class TimerSettingRow : public ui::View {
    Q_OBJECT
public:
    TimerSettingRow(const QString& icon, QColor color, const QString& label, ui::Binding<double> time,
        QGraphicsItem* parent = nullptr);

    // The text for a delay in the row's current mode.
    QString formatTime(double seconds) const;
    static QString formatTime(double seconds, bool isMinutes);
    // What a stored delay counts as here: a negative or non-finite one is 0.
    static double usable(double seconds);

    bool isMinutes() const { return isMinutes_; }
    void toggleMinutes();
    void minus();
    void plus();
    double step() const { return isMinutes_ ? 60 : 0.5; }

    // Shows the bound delay again.
    void refresh();

    SettingsRow* row() const { return row_; }
    ui::Text* valueText() const { return value_; }
    ui::Button* minusButton() const { return minus_; }
    ui::Button* plusButton() const { return plus_; }

    // At or below this a delay collapses the panel at once.
    static constexpr double instant = 0.05;

private:
    ui::Binding<double> time_;
    bool isMinutes_ = false;
    SettingsRow* row_ = nullptr;
    ui::Text* value_ = nullptr;
    ui::Button* minus_ = nullptr;
    ui::Button* plus_ = nullptr;
};
