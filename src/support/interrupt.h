#pragma once
// A pending interrupt (Ctrl-C in the interactive loop). The signal handler only sets the
// flag; the interpreter polls it at loop iterations and calls and then throws
// FatalError("interrupted"), which abandons the running entry.
#include <atomic>

#include "support/fatal.h"

namespace kovrel {

inline std::atomic<bool> interrupt_requested{false};

// For work inside one built-in that can run long (searching or mapping a huge text): ends it
// the way the interpreter ends a loop when an interrupt is pending.
inline void poll_interrupt() {
    if (interrupt_requested.load(std::memory_order_relaxed) && interrupt_requested.exchange(false))
        throw FatalError("interrupted");
}

}  // namespace kovrel
