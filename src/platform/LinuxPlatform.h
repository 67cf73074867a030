#pragma once

#include <functional>

namespace platform {

// Fills the registry with the Linux implementation of every layer.
// Call once, after the application object exists. othersAlive tells whether
// another process of the panel is alive (an earlier one still ending), whose
// hidden copies the box's sweeps leave alone.
void installLinuxPlatform(std::function<bool()> othersAlive = {});

// Lets every layer go, after the work handed to the thread pool, while the
// application object exists (after its loop, before it goes). Each wait for
// a thread is bounded; one that does not end ends the process (status 0).
// False when a thread was left running before (by a service as it went):
// the process must then end without its exit handlers.
bool uninstallLinuxPlatform();

// After the loop, with the services gone: whether work on threads of their
// own is still under way, which may wait in the kernel for good.
bool workOfItsOwnUnderWay();
// Writes the preferences changed since the loop ended, as the store would on
// its way out.
void writePreferences();
// Waits within the bound for the work handed to the pool and to threads of
// their own (copies told to stop clear away what they made); work still
// running is left with its line. False when some was left running.
bool waitForWork();

// A dictation may start at any moment from now on (a push-to-talk key is
// there): the audio back end and the speech model load now, not with it.
void expectDictation();

} // namespace platform
