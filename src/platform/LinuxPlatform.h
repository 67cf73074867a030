#pragma once

namespace platform {

// Fills the registry with the Linux implementation of every layer.
// Call once, after the application object exists.
void installLinuxPlatform();

} // namespace platform
