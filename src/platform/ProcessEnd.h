#pragma once

namespace platform {

// The end of a process a thread of which may be held in the kernel for good
// (a read from a share whose server went): the kernel ends no such thread,
// and the process, with everything it holds open, lasts until the call
// returns. What others would meet of it is therefore let go explicitly.

// The one descriptor kept open to the very end: the mark by which a later
// start knows this process is still ending.
void keepUntilEnd(int fd);

// Shuts every connection of the process to a server (the display, the
// session bus, the sound server) under the libraries that use them: the
// display server destroys its windows and drops its hold on the clipboard,
// the bus its names. A thread that still uses one finds it closed. The
// libraries are in no state for their exit handlers after it: the process
// ends with endNow.
void leaveSession();
// Whether it has: a connection that closes is then no news to report.
bool sessionLeft();

// Ends the process at once with status 0, without the exit handlers, which
// could wait on a held thread or use what is left of the session. Every
// descriptor but the kept one goes first (the instance lock, connections,
// files), so nothing of it waits for the held thread to return.
[[noreturn]] void endNow();

} // namespace platform
