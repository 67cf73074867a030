/*
 * Base fixture that gives each panel test a NotchView with its services installed and pending work
 * run. It adds shortcuts to the shared virtual-time scheduler and to the view's settings, clock
 * and hardware monitor.
 */
#pragma once

#include "FakeDesktop.h"
#include "FakeInputMonitors.h"
#include "FakeScheduler.h"
#include "FakeTrash.h"
#include "TestPlatform.h"

#include "box/BoxManager.h"
#include "clock/ClockManager.h"
#include "dictation/SpeechManager.h"
#include "media/MediaManager.h"
#include "panel/NotchView.h"
#include "settings/SettingsManager.h"
#include "status/HardwareMonitor.h"

#include <gtest/gtest.h>

// A root view with its services, settled, in virtual time.
class PanelTest : public testing::Test {
protected:
    PanelTest() { view.installServices(); settle(); }

    FakeScheduler& time() { return testenv::scheduler(); }
    void settle() { time().runPending(); }
    SettingsManager& settings() { return view.settingsManager(); }
    ClockManager& clock() { return view.clockManager(); }
    HardwareMonitor& hud() { return view.hardwareMonitor(); }
    NotchView::Derived derived() const { return view.derive(); }

    // The pointer enters or leaves the panel, then the handlers settle.
    void hover(bool entered)
    {
        view.panelHover(entered);
        settle();
    }
    void startTimer(qint64 seconds)
    {
        // Takes the first timer in the clock's list, so the clock must already hold one; the
        // duration is set before the toggle starts it.
        const QUuid id = clock().timers().first().id;
        clock().setTimerDuration(id, seconds);
        clock().toggleTimer(id);
    }

    NotchView view;
};
