#pragma once

#include "ui/Stack.h"

class SettingsManager;
class SpeechManager;
class PulseView;
class WaveformView;
namespace ui {
class Text;
}

// While push-to-talk records: the microphone level (bars or ring, as the
// settings choose) hanging from the top of the notch, and under it the text
// recognised so far.
class DictationOverlay : public ui::VStack {
    Q_OBJECT
public:
    DictationOverlay(SpeechManager& speechManager, SettingsManager& settingsManager, QGraphicsItem* parent = nullptr);

    void refresh();

private:
    SpeechManager& speech_;
    SettingsManager& settings_;
    ui::View* level_ = nullptr;
    WaveformView* waveform_ = nullptr;
    PulseView* pulse_ = nullptr;
    ui::Text* text_;
};
