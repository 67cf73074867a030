#pragma once

#include "ui/Stack.h"

class SettingsManager;
class SpeechManager;
class PulseView;
class WaveformView;
namespace ui {
class Text;
class ZStack;
}

// While push-to-talk records: the microphone level (bars or ring, as the
// settings choose) hanging from the top of the notch, and the text recognised
// so far in the room above it, ending 2 points over the level view. (Under the
// level view the text would start below the 55-point recording notch and never
// show.)
class DictationOverlay : public ui::VStack {
    Q_OBJECT
public:
    DictationOverlay(SpeechManager& speechManager, SettingsManager& settingsManager, QGraphicsItem* parent = nullptr);

    void refresh();

private:
    SpeechManager& speech_;
    SettingsManager& settings_;
    // The room above the level view, which the text stands at the bottom of.
    ui::ZStack* band_;
    ui::View* level_ = nullptr;
    WaveformView* waveform_ = nullptr;
    PulseView* pulse_ = nullptr;
    ui::Text* text_;
};
