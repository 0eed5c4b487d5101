#pragma once
// A pending interrupt (Ctrl-C in the interactive loop). The signal handler only sets the
// flag; the interpreter polls it at loop iterations and calls and then throws
// FatalError("interrupted"), which abandons the running entry.
#include <atomic>

namespace kovrel {

inline std::atomic<bool> interrupt_requested{false};

}  // namespace kovrel
