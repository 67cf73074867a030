/*
 * Builds a delay editor: minus and plus buttons around a fixed-width value text, all handed to a
 * SettingsRow as its value view. minus and plus read the bound delay through usable, move it by
 * step(), and write the binding once. The text is rewritten by refresh, which runs at construction
 * and on each mode toggle.
 */
#include "settingspanel/TimerSettingRow.h"

#include "settingspanel/SettingsRow.h"
#include "ui/Button.h"
#include "ui/Colors.h"
#include "ui/Shape.h"
#include "ui/Stack.h"
#include "ui/Symbol.h"
#include "ui/Text.h"

#include <cmath>

namespace {

// A 22-point glyph on a faint white circle, wrapped as a button running the given action.
ui::Button* stepButton(const QString& symbol, std::function<void()> action)
{
    auto* glyph = new ui::Symbol(symbol, ui::Font::system(10, ui::Font::Weight::bold), ui::colors::primary());
    glyph->setFrame(22, 22);
    auto* circle = ui::Shape::circle();
    circle->setFill(ui::colors::withOpacity(Qt::white, 0.1));
    glyph->setBackground(circle);
    return new ui::Button(glyph, std::move(action));
}

} // namespace

TimerSettingRow::TimerSettingRow(const QString& icon, QColor color, const QString& label, ui::Binding<double> time,
    QGraphicsItem* parent)
    : ui::View(parent), time_(std::move(time))
{
    setObjectName(QStringLiteral("TimerSettingRow"));
    setFlexible(true, false);
    auto* controls = new ui::HStack(8, Qt::AlignVCenter);
    minus_ = stepButton(QStringLiteral("minus"), [this] { minus(); });
    minus_->setObjectName(QStringLiteral("TimerSettingRow.minus"));
    value_ = new ui::Text(QString(), ui::Font::system(13, ui::Font::Weight::heavy), Qt::white);
    value_->setObjectName(QStringLiteral("TimerSettingRow.value"));
    // A fixed 55-point width keeps the step buttons in place as the text length changes.
    value_->setFrame(55, std::nullopt);
    value_->setOnTap([this] { toggleMinutes(); });
    plus_ = stepButton(QStringLiteral("plus"), [this] { plus(); });
    plus_->setObjectName(QStringLiteral("TimerSettingRow.plus"));
    controls->addSubview(minus_);
    controls->addSubview(value_);
    controls->addSubview(plus_);
    row_ = new SettingsRow(icon, color, label, controls);
    addSubview(row_);
    refresh();
}

double TimerSettingRow::usable(double seconds)
{
    // A hand-edited preference may hold anything; the row never shows or steps from less than nothing.
    return std::isfinite(seconds) && seconds > 0 ? seconds : 0.0;
}

QString TimerSettingRow::formatTime(double seconds, bool isMinutes)
{
    const double t = usable(seconds);
    // Non-finite or negative input is 0 by now, so it shows "Inst.", as does 0.05 itself. For
    // example, 90 s shows "1.5m" even in seconds mode, and 12.5 s shows "12.5s".
    if (!(t > instant))
        return QStringLiteral("Inst.");
    // One decimal with a point, whatever the desktop's language.
    if (isMinutes || t >= 60)
        return QString::number(t / 60, 'f', 1) + QLatin1Char('m');
    return QString::number(t, 'f', 1) + QLatin1Char('s');
}

QString TimerSettingRow::formatTime(double seconds) const
{
    return formatTime(seconds, isMinutes_);
}

void TimerSettingRow::toggleMinutes()
{
    isMinutes_ = !isMinutes_;
    refresh();
}

void TimerSettingRow::minus()
{
    const double t = usable(time_.get());
    // The delay floors at 0 instead of going negative. In seconds mode, 0.3 becomes 0 and 2.0
    // becomes 1.5; in minutes mode, 90 becomes 30.
    time_.set(t <= step() ? 0.0 : t - step());
}

void TimerSettingRow::plus()
{
    // A stored negative counts as 0, so one press in minutes mode on -5 writes 60.
    time_.set(usable(time_.get()) + step());
}

void TimerSettingRow::refresh()
{
    value_->setText(formatTime(time_.get()));
}
