#include "panel/DictationOverlay.h"

#include "dictation/SpeechManager.h"
#include "dictation/WaveformView.h"
#include "media/PulseView.h"
#include "settings/SettingsManager.h"
#include "ui/Colors.h"
#include "ui/Text.h"
#include "ui/ZStack.h"

DictationOverlay::DictationOverlay(SpeechManager& speechManager, SettingsManager& settingsManager, QGraphicsItem* parent)
    : ui::VStack(2, Qt::AlignHCenter, parent), speech_(speechManager), settings_(settingsManager),
      text_(new ui::Text(QString(), ui::Font::system(9, ui::Font::Weight::medium), ui::colors::withOpacity(Qt::white, 0.8)))
{
    setObjectName(QStringLiteral("DictationOverlay"));
    setFlexible(true, true);
    setFrameAlignment(Qt::AlignTop | Qt::AlignHCenter);
    text_->setObjectName(QStringLiteral("DictationText"));
    text_->setLineLimit(4);
    text_->setWrapWidth(200);
    text_->setMultilineAlignment(Qt::AlignHCenter);
    addSubview(text_);
    refresh();
    connect(&speechManager, &SpeechManager::changed, this, &DictationOverlay::refresh);
    connect(&settingsManager, &SettingsManager::useWaveformForDictationChanged, this, &DictationOverlay::refresh);
}

void DictationOverlay::refresh()
{
    ui::View::Batch batch;
    const bool bars = settings_.useWaveformForDictation();
    if (bars && !waveform_) {
        delete level_;
        pulse_ = nullptr;
        waveform_ = new WaveformView(speech_);
        auto* holder = new ui::View;
        holder->setPadding(QMarginsF(0, 37, 0, 0));
        holder->addSubview(waveform_);
        level_ = holder;
        insertSubview(0, level_);
    } else if (!bars && !pulse_) {
        delete level_;
        waveform_ = nullptr;
        pulse_ = new PulseView(speech_.audioLevel(), Qt::white, 50, 100);
        auto* ring = new ui::ZStack;
        ring->setFrame(80, 80);
        ring->addSubview(pulse_);
        auto* holder = new ui::View;
        holder->setPadding(QMarginsF(0, 25, 0, 0));
        holder->addSubview(ring);
        level_ = holder;
        insertSubview(0, level_);
    }
    if (pulse_)
        pulse_->setAudioLevel(speech_.audioLevel());
    const QString text = speech_.recognizedText();
    text_->setText(text);
    text_->setVisible(!text.isEmpty());
}
