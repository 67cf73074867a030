#pragma once

#include "ui/View.h"

class ArtworkView;
class HardwareMonitor;
class MediaManager;
class WaveformVisualizer;
namespace ui {
class HStack;
class Slider;
class Symbol;
class Text;
class VStack;
class ZStack;
}
namespace platform {
struct ScrollEvent;
}

// The full music player tab: the track with its artwork and commands, the
// position between two time labels, and the panel's own volume with its mute
// button, over the bar visualizer while music plays. It shows only what the
// two services publish and changes nothing but through their operations. Its
// volume controls change the level without raising the volume HUD, which
// would take the player's place under the pointer in the middle of a drag.
class NowPlayingView : public ui::View {
    Q_OBJECT
public:
    NowPlayingView(MediaManager& mediaManager, HardwareMonitor& hardwareMonitor, QGraphicsItem* parent = nullptr);

    // Minutes and seconds, "%d:%02d", without an hours field.
    static QString formatTime(double seconds);
    // Where a scroll of the position control seeks to, and the volume a
    // scroll of the volume control sets.
    static double seekTarget(double position, double duration, double deltaY);
    static double volumeTarget(double volume, double deltaY);

    void positionScrolled(const platform::ScrollEvent& event);
    void volumeScrolled(const platform::ScrollEvent& event);

private:
    void build();
    void refresh();
    void showArtwork();

    MediaManager& mediaManager_;
    HardwareMonitor& hardwareMonitor_;

    WaveformVisualizer* visualizer_ = nullptr;
    ArtworkView* artwork_ = nullptr;
    ui::Text* title_ = nullptr;
    ui::Text* artist_ = nullptr;
    ui::Symbol* star_ = nullptr;
    ui::Symbol* playPause_ = nullptr;
    ui::Text* elapsed_ = nullptr;
    ui::Slider* position_ = nullptr;
    ui::Text* duration_ = nullptr;
    ui::Slider* volume_ = nullptr;
    ui::Symbol* mute_ = nullptr;
};
