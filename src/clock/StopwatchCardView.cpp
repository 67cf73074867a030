/*
 * Builds a stopwatch card once and then only rewrites its contents. refresh() sets the label,
 * removability, time, button titles and colours, and the three lap rows. It runs from set()
 * whenever the snapshot differs, and on every stopwatchesChanged signal from the engine, since
 * removability depends on how many stopwatches exist. Every button reads stopwatch_ when clicked,
 * so it acts on the last snapshot given.
 */
#include "clock/StopwatchCardView.h"

#include "clock/CircularActionButton.h"
#include "clock/ClockManager.h"
#include "ui/Colors.h"
#include "ui/Stack.h"
#include "ui/Text.h"

// The removal callback reads stopwatch_.id when it runs, not at construction.
StopwatchCardView::StopwatchCardView(ClockManager& clockManager, const StopwatchModel& stopwatch, QGraphicsItem* parent)
    : ClockCardView(clockManager, QStringLiteral("StopwatchCardView"), [this] { clockManager_.removeStopwatch(stopwatch_.id); },
          parent),
      stopwatch_(stopwatch)
{
    ui::View::Batch batch;
    const QString name = objectName();
    time_ = makeTime(name + QStringLiteral(".time"));
    body()->addSubview(time_);

    // Which command Lap/Reset sends follows the snapshot the card shows.
    lapReset_ = new CircularActionButton(QString(), ui::colors::gray(), Qt::white, [this] {
        if (stopwatch_.isRunning)
            clockManager_.addLap(stopwatch_.id);
        else
            clockManager_.resetStopwatch(stopwatch_.id);
    });
    lapReset_->setObjectName(name + QStringLiteral(".lapReset"));
    startStop_ = new CircularActionButton(QString(), ui::colors::green(), ui::colors::green(),
        [this] { clockManager_.toggleStopwatch(stopwatch_.id); });
    startStop_->setObjectName(name + QStringLiteral(".startStop"));
    body()->addSubview(makeControls(lapReset_, startStop_));

    // The lap rows are built once, up to shownLaps; refresh fills them or hides the ones without a
    // lap.
    laps_ = new ui::VStack(2);
    laps_->setObjectName(name + QStringLiteral(".laps"));
    laps_->setPadding(QMarginsF(0, 4, 0, 0));
    const QColor lapColor = ui::colors::withOpacity(Qt::white, 0.6);
    for (int i = 0; i < shownLaps; ++i) {
        auto* row = new ui::HStack(ui::Stack::defaultSpacing);
        row->setObjectName(name + QStringLiteral(".lap%1").arg(i));
        auto* lapName = new ui::Text(QString(), ui::Font::system(10), lapColor);
        lapName->setObjectName(row->objectName() + QStringLiteral(".name"));
        auto* lapTime = new ui::Text(QString(), ui::Font::system(10, ui::Font::Weight::regular, ui::Font::Design::monospaced), lapColor);
        lapTime->setObjectName(row->objectName() + QStringLiteral(".time"));
        row->addSubview(lapName);
        row->addSpacer();
        row->addSubview(lapTime);
        laps_->addSubview(row);
        lapRows_[static_cast<size_t>(i)] = {row, lapName, lapTime};
    }
    body()->addSubview(laps_);

    // Repaints from the held snapshot; that is how a card learns that it became the only
    // stopwatch, or stopped being it.
    connect(&clockManager_, &ClockManager::stopwatchesChanged, this, &StopwatchCardView::refresh);
    refresh();
}

void StopwatchCardView::set(const StopwatchModel& stopwatch)
{
    if (stopwatch == stopwatch_)
        return;
    stopwatch_ = stopwatch;
    refresh();
}

void StopwatchCardView::refresh()
{
    ui::View::Batch batch;
    setLabel(stopwatch_.label);
    // With a single stopwatch left, its card cannot be removed.
    setRemovable(clockManager_.stopwatches().size() > 1);
    time_->setText(ClockManager::formatTime(stopwatch_.time));
    if (stopwatch_.isRunning) {
        lapReset_->set(QStringLiteral("Lap"), ui::colors::gray(), Qt::white);
        startStop_->set(QStringLiteral("Stop"), ui::colors::red(), ui::colors::red());
    } else {
        lapReset_->set(QStringLiteral("Reset"), ui::colors::gray(), Qt::white);
        startStop_->set(QStringLiteral("Start"), ui::colors::green(), ui::colors::green());
    }

    // The newest laps on top, numbered by their place among all laps: the oldest is lap 1.
    const qsizetype count = stopwatch_.laps.size();
    // The stack is hidden as a whole while no lap exists.
    laps_->setVisible(count > 0);
    // Example: with 5 laps, row 0 reads "Lap 5" with laps[0], then "Lap 4" and "Lap 3". With 1
    // lap, only row 0 shows, as "Lap 1".
    for (qsizetype i = 0; i < shownLaps; ++i) {
        const LapRow& row = lapRows_[static_cast<size_t>(i)];
        row.row->setVisible(i < count);
        if (i >= count)
            continue;
        row.name->setText(QStringLiteral("Lap %1").arg(count - i));
        row.time->setText(ClockManager::formatTime(stopwatch_.laps.at(i)));
    }
}
