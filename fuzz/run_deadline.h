#pragma once
// A time limit per fuzz input. The step budget counts loop iterations and calls, not the
// work inside one (printing a range of a million numbers is one step), so a script can stay
// within its steps and still run for minutes. A watchdog thread raises the interpreter's
// interrupt flag when an input runs past its deadline; the next iteration or call then
// stops the run with FatalError("interrupted"), as Ctrl-C does in the interactive loop.
#include <chrono>

namespace kovrel::fuzzing {

// Arms the deadline for the input about to run (and clears a stale interrupt).
void start_deadline(std::chrono::milliseconds limit);
// Disarms it once the input has finished.
void stop_deadline();

}  // namespace kovrel::fuzzing
