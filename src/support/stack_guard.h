#pragma once
// Guards against exhausting the host stack in the recursive parts of the system (parser,
// evaluation, user-function calls). Deep recursion then ends with a FatalError instead of
// a segmentation fault.
#include <cstddef>
#include <functional>

namespace kovrel {

// The stack the interpreter runs on: large, so that deep but legitimate recursion works.
inline constexpr std::size_t interpreter_stack_bytes = std::size_t{1} << 30;

// The least stack a run starts with (about 1,500 levels of nesting).
inline constexpr std::size_t least_interpreter_stack_bytes = std::size_t{16} << 20;

// Runs `body` on a new thread with an interpreter-sized stack and returns its result. Under
// an address-space limit that leaves less than twice the full size, the stack is half of
// the room left (at least least_interpreter_stack_bytes); when no such stack can be had it
// throws std::runtime_error and nothing runs.
int run_on_big_stack(const std::function<int()>& body);

// A depth that holds on the full-size stack, scaled to the stack the run actually got (the
// parser's nesting limit; the guaranteed call depth scales the same way).
std::size_t scale_to_stack(std::size_t full_depth) noexcept;

// Names `frame` as the highest frame a fatal error on this thread unwinds to (where it is
// caught), so that prepare_stack_for_unwind can clear AddressSanitizer's marks on the frames
// below it. Threads started by run_on_big_stack have this set already; code that runs
// scripts on a thread of its own calls it with the catching function's frame address.
void set_unwind_top(const void* frame) noexcept;

namespace detail {
// Lowest stack address the current thread may reach before check_stack_depth() fails.
extern constinit thread_local const char* stack_floor;
void init_stack_floor();
[[noreturn]] void throw_stack_exhausted();
}  // namespace detail

// Where the current thread's stack is now. Read from the stack pointer where we can:
// __builtin_frame_address(0) makes every function that asks keep a frame pointer, a push
// and eight bytes more of stack in each of the evaluator's recursive routines.
[[gnu::always_inline]] inline const char* stack_position() noexcept {
#if defined(__x86_64__)
    const char* position;
    asm("mov %%rsp, %0" : "=r"(position));
    return position;
#elif defined(__aarch64__)
    const char* position;
    asm("mov %0, sp" : "=r"(position));
    return position;
#else
    return static_cast<const char*>(__builtin_frame_address(0));
#endif
}

// Throws FatalError("maximum recursion depth exceeded") when the current thread is close to
// the end of its stack. Cheap: one comparison on the common path.
inline void check_stack_depth() {
    const char* here = stack_position();
    if (detail::stack_floor == nullptr) detail::init_stack_floor();
    if (here < detail::stack_floor) detail::throw_stack_exhausted();
}

}  // namespace kovrel
