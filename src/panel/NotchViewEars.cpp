// The root view's ear actions, which open the tab a hover zone beside the
// notch is set to, and the scripted demo's steps.
#include "panel/NotchView.h"

#include "media/MediaManager.h"
#include "settings/SettingsManager.h"

using ui::Animation;
using Action = settings::NotchHotCornerAction;

// Closes every other tab flag and opens the one the action names, then marks the panel as manually
// expanded, all under the standard animation. The none action returns before any flag changes.
void NotchView::performNotchAction(settings::NotchHotCornerAction action)
{
    panel::ViewState<bool>* tab = nullptr;
    switch (action) {
    case Action::calendar:
        tab = &showCalendar;
        break;
    case Action::clock:
        tab = &showClock;
        break;
    case Action::control:
        tab = &showControlCenter;
        break;
    case Action::box:
        tab = &showBox;
        break;
    case Action::mirror:
        tab = &showMirror;
        break;
    // The smart mirror picks the full player when music is active and the mirror otherwise. For
    // example, a paused track with a name opens the player, while a stopped player with an empty
    // name or the "Not Playing" placeholder opens the mirror.
    case Action::smartMirror: {
        const MediaManager& media = mediaManager();
        const bool musicActive = media.isPlaying()
            || (media.trackName() != QLatin1String("Not Playing") && !media.trackName().isEmpty());
        tab = musicActive ? &showFullPlayer : &showMirror;
        break;
    }
    case Action::settings:
        tab = &showSettings;
        break;
    case Action::none:
        return;
    }
    const Animation a = Animation::standard();
    // The chosen tab is skipped by pointer comparison, so it is not switched off and back on
    // within this call.
    for (auto* flag : {&showSettings, &showMirror, &showBox, &showFullPlayer, &showClock, &showCalendar, &showControlCenter}) {
        if (flag != tab)
            flag->set(false, a);
    }
    tab->set(true, a);
    manualExpanded.set(true, a);
}

// Each step sets the view's state and schedules the next step through the settings manager: 1 to 2
// after 1 s, 2 to 3 after 1 s, 3 to 4 after 0.2 s, 4 to 5 after 1.5 s, 5 to 6 after 3 s and 6 to 7
// after 3 s, about 9.7 s in all. Step 7 sets the step back to 0, and every other value, 0
// included, does nothing.
void NotchView::demoStepChanged(qint64 step)
{
    SettingsManager& settings = settingsManager();
    const auto advance = [this](double seconds, qint64 next) {
        // The delayed call fetches the settings manager again rather than capturing the local
        // reference.
        later(seconds, [this, next] { settingsManager().setDemoStep(next); });
    };
    const Animation standard = Animation::standard();
    switch (step) {
    case 1:
        clearFlags({&manualExpanded, &isHovering, &showSettings, &showMirror, &showFullPlayer, &showBox, &showCalendar,
                       &showControlCenter},
            standard);
        textInput.set(QString(), standard);
        advance(1.0, 2);
        break;
    case 2: {
        const Animation spring = Animation::spring(0.5, 0.7, 0);
        isHovering.set(true, spring);
        manualExpanded.set(true, spring);
        advance(1.0, 3);
        break;
    }
    case 3:
        // Steps 3 and 4 set the text without an animation, so the words appear in two jumps.
        textInput.set(QStringLiteral("Hello "));
        advance(0.2, 4);
        break;
    case 4:
        textInput.set(QStringLiteral("Hello ZORIM"));
        advance(1.5, 5);
        break;
    case 5:
        clearFlags({&manualExpanded, &isHovering}, standard);
        textInput.set(QString(), standard);
        showCalendar.set(true, standard);
        advance(3.0, 6);
        break;
    case 6:
        showCalendar.set(false, standard);
        showMirror.set(true, standard);
        advance(3.0, 7);
        break;
    case 7:
        showMirror.set(false, standard);
        settings.setDemoStep(0);
        break;
    default:
        break;
    }
}
