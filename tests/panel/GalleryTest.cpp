/*
 * Renders each listed panel state into an image over a fixed desktop colour and passes it, with
 * its name and a crop rectangle, to testenv::expectPanelShot. Each Case pairs that name with a
 * lambda that changes the freshly built PanelScene's root view. The draw helper installs fakes,
 * builds the scene, runs the lambda, then drains the fake scheduler before rendering, so anything
 * the view defers to a later turn is already on screen.
 */
#include "FakeScheduler.h"
#include "GalleryShot.h"
#include "PanelScene.h"
#include "TestPlatform.h"

#include "clock/ClockManager.h"
#include "dictation/SpeechManager.h"
#include "panel/NotchBody.h"
#include "panel/NotchView.h"
#include "settings/SettingsManager.h"
#include "status/HardwareMonitor.h"
#include "status/HardwareStatus.h"
#include "ui/Animator.h"

#include <QDir>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <functional>

// The panel's states that the pointer alone cannot reach, drawn the way the
// window draws them. With ZORIM_SHOTS_DIR set (scripts/shots.sh sets it),
// each picture is saved there to be looked at.
namespace {

// name is handed to expectPanelShot; setUp puts the view into its state before anything is drawn.
struct Case {
    const char* name;
    std::function<void(NotchView&)> setUp;
};

QImage draw(const Case& c)
{
    // Called for every case before PanelScene is built, so each picture starts from its own scene
    // rather than from the previous case's.
    testenv::installFakes();
    PanelScene panel;
    c.setUp(*panel.root);
    // Changes made in setUp may be handled on a later turn; draining the queue here lets them take
    // effect before rendering.
    testenv::scheduler().runPending();
    // A light desktop behind the window, as a user would see it.
    QImage image(1000, 420, QImage::Format_ARGB32_Premultiplied);
    image.fill(testenv::galleryDesktop());
    // The whole 1000x420 image is the target; the crop happens later in expectPanelShot.
    panel.render(image);
    return image;
}

} // namespace

TEST(Gallery, StatesDrawSomethingAtTheTopCentre)
{
    const Case cases[] = {
        {"g01-collapsed-timer", [](NotchView& v) { v.clockManager().toggleTimer(v.clockManager().timers().first().id); }},
        {"g02-collapsed-ringing",
            [](NotchView& v) {
                // A copy of the first timer is turned into a finished, ringing one and becomes the
                // only timer.
                TimerModel t = v.clockManager().timers().first();
                t.isRinging = true;
                t.isRunning = false;
                t.remaining = 0;
                v.clockManager().setTimers({t});
                // The ringing opens the clock tab; closed again, the compact row shows.
                testenv::scheduler().runPending();
                v.showClock.set(false);
                v.manualExpanded.set(false);
            }},
        {"g03-status-dots",
            [](NotchView& v) {
                v.hardwareStatus().setIsBluetoothOn(true);
                v.hardwareStatus().setIsWiFiOn(true);
                v.hardwareStatus().setIsSidecarConnected(true);
                v.hardwareStatus().setIsMicInUse(true);
            }},
        {"g04-hud-volume", [](NotchView& v) { v.hardwareMonitor().setVolume(0.5); }},
        {"g05-hud-brightness-muted-keyboard", [](NotchView& v) { v.hardwareMonitor().setKeyboardBrightness(1.0); }},
        {"g06-dictation-bars",
            [](NotchView& v) {
                v.speechManager().setIsRecording(true);
                v.speechManager().setAudioLevel(0.15f);
                v.speechManager().setRecognizedText(QStringLiteral("remind me to water the plants"));
            }},
        {"g07-dictation-ring",
            [](NotchView& v) {
                v.settingsManager().setUseWaveformForDictation(false);
                v.speechManager().setIsRecording(true);
                v.speechManager().setAudioLevel(0.3f);
            }},
        {"g08-expanded-top-timer",
            [](NotchView& v) {
                // Starts the first timer and first stopwatch, then forces the expanded, hovered
                // layout so both appear at the top.
                v.clockManager().toggleTimer(v.clockManager().timers().first().id);
                v.clockManager().toggleStopwatch(v.clockManager().stopwatches().first().id);
                v.manualExpanded.set(true);
                v.isHovering.set(true);
            }},
        {"g09-copy-ripple",
            [](NotchView& v) {
                // Ripple and scale values are set directly, freezing one moment of the copy
                // animation instead of running it.
                v.rippleScale.set(1.1);
                v.rippleOpacity.set(0.9);
                v.notchScale.set(1.05);
            }},
        {"g10-scale-1_5-expanded",
            [](NotchView& v) {
                v.settingsManager().setWindowScale(1.5);
                v.isHovering.set(true);
            }},
    };
    // Every case is cropped to x 150 to 850 of the 1000-pixel width, the full height, a strip
    // centred on the image.
    for (const Case& c : cases)
        testenv::expectPanelShot(draw(c), c.name, QRect(150, 0, 700, 420));
}
