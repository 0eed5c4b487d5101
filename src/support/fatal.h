#pragma once
// Fatal run errors: a script that exhausts what the process can hold (memory budget, call
// or nesting depth) or an interrupt. Thrown from where the limit is hit and caught only at
// the top of a script run or of one interactive-loop entry, which prints
// "Error: " + message on standard error (exit status 1 for a script; the loop goes on).
// Never used for the language's own control flow.
#include <stdexcept>
#include <string>

namespace kovrel {

// Makes the stack between the current frame and the top of the thread's stack safe to
// unwind under AddressSanitizer, which gives up on that itself past 64 MiB of stack and
// would then report its own redzones. Does nothing in other builds.
void prepare_stack_for_unwind() noexcept;

struct FatalError : std::runtime_error {
    explicit FatalError(const std::string& message) : std::runtime_error(message) { prepare_stack_for_unwind(); }
};

}  // namespace kovrel
