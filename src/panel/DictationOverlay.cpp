/*
 * Rebuilds the level view only when the setting switches between bars and ring, and otherwise just
 * passes on the speech level and text. The text band's height, and so how many lines it may use,
 * comes from how far down the chosen level view hangs.
 */
#include "panel/DictationOverlay.h"

#include "dictation/SpeechManager.h"
#include "dictation/WaveformView.h"
#include "media/PulseView.h"
#include "settings/SettingsManager.h"
#include "ui/Colors.h"
#include "ui/Text.h"
#include "ui/ZStack.h"

#include <QFontMetricsF>

#include <algorithm>

namespace {
constexpr qreal gap = 2;
// How far down each level view hangs.
constexpr qreal barsTop = 37;
constexpr qreal ringTop = 25;
const ui::Font textFont = ui::Font::system(9, ui::Font::Weight::medium);
} // namespace

DictationOverlay::DictationOverlay(SpeechManager& speechManager, SettingsManager& settingsManager, QGraphicsItem* parent)
    : ui::VStack(gap, Qt::AlignHCenter, parent), speech_(speechManager), settings_(settingsManager),
      band_(new ui::ZStack(Qt::AlignBottom | Qt::AlignHCenter)),
      text_(new ui::Text(QString(), textFont, ui::colors::withOpacity(Qt::white, 0.8)))
{
    setObjectName(QStringLiteral("DictationOverlay"));
    setFlexible(true, true);
    setFrameAlignment(Qt::AlignTop | Qt::AlignHCenter);
    text_->setObjectName(QStringLiteral("DictationText"));
    text_->setWrapWidth(200);
    text_->setMultilineAlignment(Qt::AlignHCenter);
    band_->setObjectName(QStringLiteral("DictationOverlay.textBand"));
    band_->setFrameAlignment(Qt::AlignBottom | Qt::AlignHCenter);
    band_->addSubview(text_);
    addSubview(band_);
    refresh();
    connect(&speechManager, &SpeechManager::changed, this, &DictationOverlay::refresh);
    connect(&settingsManager, &SettingsManager::useWaveformForDictationChanged, this, &DictationOverlay::refresh);
}

void DictationOverlay::refresh()
{
    ui::View::Batch batch;
    const bool bars = settings_.useWaveformForDictation();
    if (bars && !waveform_) {
        // level_ is the box that was added (for the ring, its 80-point container), so deleting it
        // removes the old view, and pulse_ is only forgotten here.
        delete level_;
        pulse_ = nullptr;
        waveform_ = new WaveformView(speech_);
        level_ = waveform_;
        addSubview(level_);
    } else if (!bars && !pulse_) {
        delete level_;
        waveform_ = nullptr;
        pulse_ = new PulseView(speech_.audioLevel(), Qt::white, 50, 100);
        // The 80-point box gives the 50-point ring a fixed place, and the ring's scale effect then
        // grows its drawing past that.
        auto* ring = new ui::ZStack;
        ring->setFrame(80, 80);
        ring->addSubview(pulse_);
        level_ = ring;
        addSubview(level_);
    }
    if (pulse_)
        pulse_->setAudioLevel(speech_.audioLevel());
    // The level view keeps its place; the text gets the lines that fit above it (at most 4).
    const qreal room = (bars ? barsTop : ringTop) - gap;
    band_->setFrame(std::nullopt, room);
    // As an example, with a line spacing of 11, bars leave 35 points and so 3 lines, and the ring
    // leaves 23 points and so 2 lines. The clamp keeps at least one line even when the room is
    // smaller than a line.
    const auto lines = static_cast<int>(room / QFontMetricsF(textFont.toQFont()).lineSpacing());
    text_->setLineLimit(std::clamp(lines, 1, 4));
    const QString text = speech_.recognizedText();
    text_->setText(text);
    // With no text recognised yet, the band shows nothing.
    text_->setVisible(!text.isEmpty());
}
