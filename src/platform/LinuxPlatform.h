#pragma once

namespace platform {

// Fills the registry with the Linux implementation of every layer.
// Call once, after the application object exists.
void installLinuxPlatform();

// Lets every layer go, after the work handed to the thread pool, while the
// application object exists (after its loop, before it goes). Each wait for
// a thread is bounded; one that does not end ends the process (status 0).
// False when a thread was left running before (by a service as it went):
// the process must then end without its exit handlers.
bool uninstallLinuxPlatform();

// A dictation may start at any moment from now on (a push-to-talk key is
// there): the audio back end and the speech model load now, not with it.
void expectDictation();

} // namespace platform
