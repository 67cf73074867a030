/*
 * Shows one timer or stopwatch snapshot in a fixed-height row whose buttons send commands to the
 * clock engine. The constructor and set() store the snapshot. set() then either refreshes the
 * built row in place or rebuilds it, depending on whether the kind of row changed. rebuild()
 * builds the time text, a spacer and two round buttons from circleButton(), records the kind it
 * built, and ends in refresh(). refresh() writes the text, colour and glyph, and binds every
 * button action to the current id.
 */
#include "clock/MiniTimerRow.h"

#include "clock/ClockManager.h"
#include "ui/Button.h"
#include "ui/Colors.h"
#include "ui/Shape.h"
#include "ui/Stack.h"
#include "ui/Symbol.h"
#include "ui/Text.h"
#include "ui/ZStack.h"

namespace {

// Applied to the row's own frame even when it holds nothing, so an empty row still takes 40 points
// of height.
constexpr qreal rowHeight = 40;
constexpr qreal buttonSide = 20;

} // namespace

MiniTimerRow::MiniTimerRow(ClockManager& clockManager, qreal width, std::optional<TimerModel> timer,
    std::optional<StopwatchModel> stopwatch, QGraphicsItem* parent)
    : ui::View(parent), clockManager_(clockManager), width_(width), timer_(std::move(timer)), stopwatch_(std::move(stopwatch))
{
    setObjectName(QStringLiteral("MiniTimerRow"));
    rebuild();
}

void MiniTimerRow::set(qreal width, std::optional<TimerModel> timer, std::optional<StopwatchModel> stopwatch)
{
    // Compares whole snapshots by their defaulted operator==, so any change to a field, such as a
    // one-second tick of remaining, gets past this check.
    if (width == width_ && timer == timer_ && stopwatch == stopwatch_)
        return;
    width_ = width;
    timer_ = std::move(timer);
    stopwatch_ = std::move(stopwatch);
    // The buttons stay the same objects while only the time moves, so a
    // click that spans a tick still lands.
    if (kind() == builtKind_)
        refresh();
    else
        rebuild();
}

// A timer wins over a stopwatch. A ringing timer is a kind of its own because its first button
// differs, so starting or stopping the ring goes through rebuild rather than refresh.
MiniTimerRow::Kind MiniTimerRow::kind() const
{
    if (timer_)
        return timer_->isRinging ? Kind::ringingTimer : Kind::timer;
    return stopwatch_ ? Kind::stopwatch : Kind::none;
}

// The circle sits under the symbol in a square face. The parts come back separately so the caller
// can add a shadow to the circle or keep the symbol for later renaming.
MiniTimerRow::CircleButton MiniTimerRow::circleButton(const QString& objectName, const QString& symbol, QColor fill, QColor glyph)
{
    auto* face = new ui::ZStack;
    face->setFrame(buttonSide, buttonSide);
    auto* circle = ui::Shape::circle();
    circle->setObjectName(objectName + QStringLiteral(".circle"));
    circle->setFill(fill);
    face->addSubview(circle);
    auto* image = new ui::Symbol(symbol, ui::Font::system(10, ui::Font::Weight::bold), glyph);
    image->setObjectName(objectName + QStringLiteral(".symbol"));
    face->addSubview(image);
    auto* button = new ui::Button(face);
    button->setObjectName(objectName);
    return {button, circle, image};
}

void MiniTimerRow::rebuild()
{
    ui::View::Batch batch;
    // Clearing every pointer lets refresh's row_ guard return early when the new kind is none.
    if (row_)
        removeSubview(row_);
    row_ = nullptr;
    time_ = nullptr;
    first_ = nullptr;
    remove_ = nullptr;
    // Recorded before the early return, so set() compares against none too. Staying empty then
    // goes to refresh, which does nothing.
    builtKind_ = kind();
    setFrame(width_, rowHeight);
    if (builtKind_ == Kind::none)
        return;

    row_ = new ui::HStack(12);
    row_->setFrame(width_, rowHeight);
    time_ = new ui::Text(QString(), ui::Font::system(14, ui::Font::Weight::bold, ui::Font::Design::monospaced));
    time_->setObjectName(QStringLiteral("MiniTimerRow.time"));
    time_->setShadow(ui::Shadow(ui::colors::withOpacity(Qt::black, 0.8), 2, QPointF(0, 1)));
    time_->setPadding(QMarginsF(20, 0, 0, 0));
    row_->addSubview(time_);
    row_->addSpacer();

    auto* buttons = new ui::HStack(8);
    buttons->setPadding(QMarginsF(0, 0, 20, 0));
    const QColor inherited = ui::colors::primary();
    CircleButton first;
    if (builtKind_ == Kind::ringingTimer) {
        first = circleButton(QStringLiteral("MiniTimerRow.stopRinging"), QStringLiteral("bell.slash.fill"), ui::colors::red(),
            Qt::white);
        first.circle->setShadow(ui::Shadow(QColor(0, 0, 0, 84), 2));
    } else {
        first = circleButton(QStringLiteral("MiniTimerRow.playPause"), QStringLiteral("play.fill"),
            ui::colors::withOpacity(Qt::white, 0.15), inherited);
    }
    // Kept so refresh can swap play and pause without rebuilding. In a ringing row it points at
    // the bell, which refresh never renames.
    first_ = first.button;
    firstSymbol_ = first.symbol;
    remove_ = circleButton(QStringLiteral("MiniTimerRow.remove"), QStringLiteral("xmark"),
        ui::colors::withOpacity(ui::colors::red(), 0.8), inherited)
                  .button;
    buttons->addSubview(first_);
    buttons->addSubview(remove_);
    row_->addSubview(buttons);
    addSubview(row_);
    refresh();
}

void MiniTimerRow::refresh()
{
    if (!row_)
        return;
    setFrame(width_, rowHeight);
    row_->setFrame(width_, rowHeight);
    // The actions capture the engine pointer and a copied id, and each refresh replaces them, so a
    // click sends the id of the latest snapshot.
    ClockManager* clock = &clockManager_;
    ui::Symbol* playPause = firstSymbol_;
    if (timer_) {
        const QUuid id = timer_->id;
        const bool ringing = timer_->isRinging;
        // A ringing timer shows 00:00 in red whatever remaining holds.
        time_->setText(ringing ? QStringLiteral("00:00") : ClockManager::formatTimerTime(timer_->remaining));
        time_->setColor(ringing ? ui::colors::red() : QColor(Qt::white));
        if (ringing) {
            first_->setAction([clock, id] { clock->stopRinging(id); });
        } else {
            playPause->setName(timer_->isRunning ? QStringLiteral("pause.fill") : QStringLiteral("play.fill"));
            first_->setAction([clock, id] { clock->toggleTimer(id); });
        }
        remove_->setAction([clock, id] { clock->removeTimer(id); });
    } else {
        // Reached only with a stopwatch: row_ exists only for a non-none kind, and without a timer
        // that kind is a stopwatch.
        const QUuid id = stopwatch_->id;
        time_->setText(ClockManager::formatTime(stopwatch_->time));
        time_->setColor(Qt::white);
        playPause->setName(stopwatch_->isRunning ? QStringLiteral("pause.fill") : QStringLiteral("play.fill"));
        first_->setAction([clock, id] { clock->toggleStopwatch(id); });
        remove_->setAction([clock, id] { clock->removeStopwatch(id); });
    }
}
