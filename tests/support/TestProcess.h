#pragma once

#include <QProcess>

// A process a test starts that never outlives the test program: the kernel
// kills it when the program ends, however it ends (a failed assertion, a
// crash, a death test's _Exit). Start it from the main thread: the kill
// follows the thread that starts it.
class TestProcess : public QProcess {
public:
    TestProcess();
};

namespace testenv {

// Makes this program the reaper of whatever its children leave behind
// (a bus's service when the bus goes), so ending them at exit ends them all.
void adoptOrphans();
// Ends every child process still running; the test main calls it on the way out.
void endChildProcesses();

} // namespace testenv
