/*
 * Builds a timer card with two faces in its body, of which refresh() shows exactly one: the
 * ringing face or the normal one. refresh() runs from set() when the snapshot differs. follow()
 * runs on every changed signal of the engine and inside refresh(); it updates removability and,
 * while ringing, the pulse scale from the scheduler's current time. Every button captures this and
 * reads timer_ when clicked, so each command goes to the id of the last snapshot.
 */
#include "clock/TimerCardView.h"

#include "clock/AdjustButton.h"
#include "clock/CircularActionButton.h"
#include "clock/ClockManager.h"
#include "platform/Platform.h"
#include "platform/Scheduler.h"
#include "ui/Colors.h"
#include "ui/Stack.h"
#include "ui/Text.h"

#include <cmath>

TimerCardView::TimerCardView(ClockManager& clockManager, const TimerModel& timer, QGraphicsItem* parent)
    : ClockCardView(clockManager, QStringLiteral("TimerCardView"), [this] { clockManager_.removeTimer(timer_.id); }, parent),
      timer_(timer)
{
    ui::View::Batch batch;
    const QString name = objectName();
    // Names a button after its lowercased title under the card's name, so "Repeat" ends in
    // ".repeat".
    const auto button = [&name](const QString& title, QColor color, QColor textColor, std::function<void()> action) {
        auto* b = new CircularActionButton(title, color, textColor, std::move(action));
        b->setObjectName(name + QLatin1Char('.') + title.toLower());
        return b;
    };

    ringingFace_ = new ui::VStack(8);
    ringingFace_->setObjectName(name + QStringLiteral(".ringing"));
    timesUp_ = new ui::Text(QStringLiteral("Time's Up!"), ui::Font::system(32, ui::Font::Weight::bold, ui::Font::Design::rounded),
        ui::colors::gmailRed());
    timesUp_->setObjectName(name + QStringLiteral(".timesUp"));
    timesUp_->setPadding(QMarginsF(0, 4, 0, 4));
    ringingFace_->addSubview(timesUp_);
    auto* alarmButtons = new ui::HStack(30);
    alarmButtons->setFrame(std::nullopt, 60);
    alarmButtons->setPadding(QMarginsF(0, 0, 0, 8));
    alarmButtons->addSubview(button(QStringLiteral("Stop"), ui::colors::gray(), Qt::white, [this] { clockManager_.stopAlarm(timer_.id); }));
    alarmButtons->addSubview(button(QStringLiteral("Repeat"), ui::colors::orange(), Qt::white, [this] { clockManager_.repeatTimer(timer_.id); }));
    ringingFace_->addSubview(alarmButtons);

    normalFace_ = new ui::VStack(8);
    normalFace_->setObjectName(name + QStringLiteral(".normal"));
    time_ = makeTime(name + QStringLiteral(".time"));
    normalFace_->addSubview(time_);
    adjustRow_ = new ui::HStack(8);
    // The steps add to the whole duration, not to the time left.
    const auto step = [this, &name](const QString& label, std::function<qint64(const TimerModel&)> duration) {
        // The new duration is computed from timer_ at click time. Example: with duration 120 and
        // remaining 30, +5m sends 420 and Clear sends 0.
        auto* b = new AdjustButton(label, [this, duration] { clockManager_.setTimerDuration(timer_.id, duration(timer_)); });
        // The label goes into the name as it is, such as ".+5m".
        b->setObjectName(name + QLatin1Char('.') + label);
        adjustRow_->addSubview(b);
    };
    step(QStringLiteral("+5m"), [](const TimerModel& t) { return t.duration + 300; });
    step(QStringLiteral("+1m"), [](const TimerModel& t) { return t.duration + 60; });
    step(QStringLiteral("Clear"), [](const TimerModel&) { return qint64(0); });
    normalFace_->addSubview(adjustRow_);
    // Holds the adjust row's height while the timer runs, so the card keeps its size.
    adjustRoom_ = new ui::View;
    adjustRoom_->setFrame(std::nullopt, AdjustButton::minHeight);
    normalFace_->addSubview(adjustRoom_);
    startPause_ = new CircularActionButton(QString(), ui::colors::green(), ui::colors::green(),
        [this] { clockManager_.toggleTimer(timer_.id); });
    startPause_->setObjectName(name + QStringLiteral(".startPause"));
    normalFace_->addSubview(
        makeControls(button(QStringLiteral("Reset"), ui::colors::gray(), Qt::white, [this] { clockManager_.resetTimer(timer_.id); }), startPause_));

    body()->addSubview(ringingFace_);
    body()->addSubview(normalFace_);

    // Every publication redraws what the card reads of the engine: the
    // number of timers and, while ringing, the pulse.
    connect(&clockManager_, &ClockManager::changed, this, &TimerCardView::follow);
    refresh();
}

// Ranges over [0.95, 1.05]. sin(8t) repeats every 2π/8 ≈ 0.785 s, and reaches 1.05 where sin(8t) =
// 1.
qreal TimerCardView::pulseScale(const QDateTime& moment)
{
    const double t = static_cast<double>(moment.toMSecsSinceEpoch()) / 1000.0;
    return 1 + 0.05 * std::sin(8 * t);
}

void TimerCardView::set(const TimerModel& timer)
{
    if (timer == timer_)
        return;
    timer_ = timer;
    refresh();
}

void TimerCardView::follow()
{
    setRemovable(clockManager_.timers().size() > 1);
    if (timer_.isRinging) {
        // Taking the scale from the shared clock time keeps every ringing card pulsing in step.
        const qreal scale = pulseScale(platform::get<platform::Scheduler>().now());
        timesUp_->setScaleEffect(scale, scale);
    }
}

void TimerCardView::refresh()
{
    ui::View::Batch batch;
    const bool ringing = timer_.isRinging;
    setLabel(timer_.label);
    // Brings removability and the pulse up to date with each new snapshot, not just on the next
    // signal.
    follow();
    setBackgroundOpacity(ringing ? 0.2 : 0.05);
    setOutline(ringing ? ui::colors::gmailRed() : QColor(Qt::transparent));
    ringingFace_->setVisible(ringing);
    normalFace_->setVisible(!ringing);
    // While ringing, the hidden normal face keeps its previous text and buttons.
    if (ringing)
        return;
    time_->setText(ClockManager::formatTimerTime(timer_.remaining));
    // A timer with no time left shows its time in red.
    time_->setColor(timer_.remaining == 0 ? ui::colors::red() : QColor(Qt::white));
    // Exactly one of the adjust row and its spacer is visible, chosen by isRunning.
    adjustRow_->setVisible(!timer_.isRunning);
    adjustRoom_->setVisible(timer_.isRunning);
    if (timer_.isRunning)
        startPause_->set(QStringLiteral("Pause"), ui::colors::orange(), ui::colors::orange());
    else
        startPause_->set(QStringLiteral("Start"), ui::colors::green(), ui::colors::green());
}
