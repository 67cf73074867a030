/*
 * Lays out the two ears and the notch in a row and keeps the notch's children in step with the
 * body's state. NotchBody calls update with each derived state, which shows or hides the ears and
 * refreshes the timer row, the meter and the panel content. It calls setShape with each animated
 * outline, which resizes the notch, redraws the ring and passes the shape on to the panel content.
 * Clock, speech and settings signals also refresh the timer row and meter directly; each is
 * created when first needed and deleted when nothing is left to show.
 */
#include "panel/NotchRow.h"

#include "clock/ClockManager.h"
#include "clock/MiniTimerRow.h"
#include "dictation/SpeechManager.h"
#include "dictation/WaveformView.h"
#include "media/PulseView.h"
#include "panel/NotchView.h"
#include "panel/PanelContent.h"
#include "settings/SettingsManager.h"
#include "ui/Colors.h"
#include "ui/Shape.h"
#include "ui/ZStack.h"

NotchRow::NotchRow(NotchView& root, QGraphicsItem* parent)
    : ui::HStack(0, Qt::AlignVCenter, parent), root_(root), leftEar_(makeEar("NotchRow.leftEar", true)),
      rightEar_(makeEar("NotchRow.rightEar", false)), notch_(new ui::ZStack(Qt::AlignTop)),
      ring_(new ui::Shape([this](const QRectF& r) { return shape_.path(r); })), content_(new PanelContent(root))
{
    setObjectName(QStringLiteral("NotchRow"));
    notch_->setObjectName(QStringLiteral("NotchRow.notch"));
    notch_->setFrameAlignment(Qt::AlignTop | Qt::AlignHCenter);

    // The copy ripple: invisible at rest, grows from its bottom centre while it fades.
    ring_->setObjectName(QStringLiteral("NotchRow.ring"));
    ring_->setStroke(ui::colors::withOpacity(Qt::white, 0.3), 1.5);
    ring_->setAcceptedMouseButtons(Qt::NoButton);
    // The ring stays at opacity 0 until setRipple raises it.
    ring_->setOpacity(0);
    notch_->addSubview(ring_);
    notch_->addSubview(content_);

    addSubview(leftEar_);
    addSubview(notch_);
    addSubview(rightEar_);

    connect(&root.clockManager(), &ClockManager::timersChanged, this, &NotchRow::refreshTimerRow);
    connect(&root.clockManager(), &ClockManager::stopwatchesChanged, this, &NotchRow::refreshTimerRow);
    connect(&root.speechManager(), &SpeechManager::changed, this, &NotchRow::refreshMeter);
    connect(&root.settingsManager(), &SettingsManager::useWaveformForDictationChanged, this, &NotchRow::refreshMeter);
}

ui::Shape* NotchRow::makeEar(const char* name, bool left)
{
    auto* ear = ui::Shape::rectangle();
    ear->setObjectName(QString::fromLatin1(name));
    ear->setFrame(earWidth, earHeight);
    // Invisible, but it takes the pointer over its whole rectangle.
    ear->setFill(ui::colors::withOpacity(ui::colors::gray(), 0.01));
    // The chosen action is read when the ear fires, so a settings change takes effect without
    // rebuilding the ear.
    const auto act = [this, left] {
        const SettingsManager& s = root_.settingsManager();
        root_.performNotchAction(left ? s.leftNotchAction() : s.rightNotchAction());
    };
    // Only entering counts; leaving the ear does nothing.
    ear->setOnHover([act](bool entered) {
        if (entered)
            act();
    });
    ear->setOnTap(act);
    return ear;
}

void NotchRow::setShape(const NotchShape& shape)
{
    // Equal shapes return early, which matters because apply calls this on every animation frame.
    if (shape == shape_)
        return;
    ui::View::Batch batch;
    shape_ = shape;
    notch_->setFrame(shape.width, shape.centerHeight);
    ring_->pathChanged();
    content_->setShape(shape);
    if (timerRow_)
        timerRow_->set(shape.width, timerRow_->timer(), timerRow_->stopwatch());
}

void NotchRow::setRipple(double scale, double opacity)
{
    // The ring is anchored at its bottom centre, so it grows up and out from there.
    ring_->setScaleEffect(scale, scale, QPointF(0.5, 1));
    ring_->setOpacity(opacity);
}

void NotchRow::update(const NotchView::Derived& d, const ui::Animation& animation)
{
    ui::View::Batch batch;
    // expanded_ is kept for the signal-driven refreshTimerRow calls that have no derived state of
    // their own.
    expanded_ = d.panelExpanded;
    // The ears are shown only while collapsed and with hot zones enabled.
    const bool ears = !d.panelExpanded && root_.settingsManager().enableHotZones();
    leftEar_->setVisible(ears);
    rightEar_->setVisible(ears);
    refreshTimerRow();
    refreshMeter();
    content_->update(d, animation);
}

void NotchRow::refreshTimerRow()
{
    std::optional<TimerModel> timer;
    std::optional<StopwatchModel> stopwatch;
    // The row appears only while expanded and with neither settings nor the clock shown. The first
    // active timer wins, and the first running stopwatch is used only when there is no timer.
    if (expanded_ && !root_.showSettings() && !root_.showClock()) {
        const auto timers = root_.activeTimers();
        if (!timers.isEmpty()) {
            timer = timers.first();
        } else {
            const auto watches = root_.runningStopwatches();
            if (!watches.isEmpty())
                stopwatch = watches.first();
        }
    }
    const bool present = timer || stopwatch;
    if (!present) {
        delete timerRow_;
        timerRow_ = nullptr;
        return;
    }
    if (!timerRow_) {
        // A new row starts at the notch's current width.
        timerRow_ = new MiniTimerRow(root_.clockManager(), shape_.width, timer, stopwatch);
        timerRow_->setObjectName(QStringLiteral("NotchRow.timerRow"));
        notch_->addSubview(timerRow_);
    } else {
        timerRow_->set(shape_.width, timer, stopwatch);
    }
}

void NotchRow::refreshMeter()
{
    SpeechManager& speech = root_.speechManager();
    // No meter is shown while the mirror tab is up, since that tab has its own level view.
    const bool present = speech.isRecording() && !root_.showMirror();
    const bool bars = root_.settingsManager().useWaveformForDictation();
    // A style change removes the old meter so that the block below can rebuild it in the new
    // style.
    if (!present || bars != meterBars_) {
        delete meter_;
        meter_ = nullptr;
    }
    if (!present)
        return;
    if (!meter_) {
        meterBars_ = bars;
        // Hangs 39 points below the notch's top edge and takes no pointer events.
        auto* column = new ui::VStack;
        column->setObjectName(QStringLiteral("NotchRow.meter"));
        column->setPadding(QMarginsF(0, 39, 0, 0));
        column->setAcceptedMouseButtons(Qt::NoButton);
        if (bars) {
            column->addSubview(new WaveformView(speech));
        } else {
            auto* ring = new ui::ZStack;
            ring->setFrame(60, 60);
            ring->addSubview(new PulseView(speech.audioLevel(), Qt::white, 50, 100));
            column->addSubview(ring);
        }
        meter_ = column;
        notch_->addOverlay(meter_, Qt::AlignTop | Qt::AlignHCenter);
    }
    // The pulse sits two levels down (column, then ring, then pulse), so the loops search those
    // two levels; a bars meter gets nothing pushed here.
    if (!bars) {
        for (QGraphicsItem* item : meter_->childItems()) {
            for (QGraphicsItem* inner : item->childItems()) {
                if (auto* pulse = dynamic_cast<PulseView*>(inner))
                    pulse->setAudioLevel(speech.audioLevel());
            }
        }
    }
}
