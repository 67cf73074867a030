#pragma once

namespace platform {

// Fills the registry with the Linux implementation of every layer.
// Call once, after the application object exists.
void installLinuxPlatform();

// A dictation may start at any moment from now on (a push-to-talk key is
// there): the audio back end and the speech model load now, not with it.
void expectDictation();

} // namespace platform
