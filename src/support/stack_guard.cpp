#include "support/stack_guard.h"

#include <pthread.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <string>

#include "support/fatal.h"
#include "support/memory_budget.h"
#include "support/memory_limits.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define KOVREL_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/asan_interface.h>
#define KOVREL_ASAN 1
#endif
#endif

namespace kovrel {

namespace {
// Room kept below the floor for the frames that report the failure and unwind, and for
// library code (ICU, SDL, the C library) called from the deepest frame.
constexpr std::size_t safety_margin = std::size_t{4} << 20;

// The address `usable` bytes below the current frame, as a plain number: the floor is
// compared with frame addresses, never dereferenced.
const char* floor_below_here(std::size_t usable) {
    auto here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
    return reinterpret_cast<const char*>(here > usable ? here - usable : 0);
}

struct Job {
    const std::function<int()>* body;
    int result = 1;
    std::exception_ptr error;
};

// Top of the current thread's stack as far as unwinding can reach (set on threads started
// by run_on_big_stack).
thread_local std::uintptr_t stack_top = 0;

// The interpreter's stack size in use (the full size until a run chose another).
std::atomic<std::size_t> chosen_stack_bytes{interpreter_stack_bytes};

void* run_job(void* raw) {
    auto* job = static_cast<Job*>(raw);
    stack_top = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
    detail::stack_floor = floor_below_here(chosen_stack_bytes.load(std::memory_order_relaxed) - safety_margin);
    // The stack now counts against any address-space limit; the budget leaves room for it.
    refresh_memory_budget();
    try {
        job->result = (*job->body)();
    } catch (...) {
        job->error = std::current_exception();
    }
    return nullptr;
}
}  // namespace

namespace detail {
constinit thread_local const char* stack_floor = nullptr;

void init_stack_floor() {
    // A thread we did not start (the main thread, a test runner): assume the usual limit.
    rlimit limit{};
    std::size_t size = std::size_t{8} << 20;
    if (getrlimit(RLIMIT_STACK, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < size)
        size = limit.rlim_cur;
    std::size_t usable = size > 2 * safety_margin ? size - safety_margin : size / 2;
    // The frame we are in is near the top of the stack; count from here.
    stack_floor = floor_below_here(usable);
}

void throw_stack_exhausted() { throw FatalError("maximum recursion depth exceeded"); }
}  // namespace detail

void set_unwind_top(const void* frame) noexcept { stack_top = reinterpret_cast<std::uintptr_t>(frame); }

void prepare_stack_for_unwind() noexcept {
#ifdef KOVREL_ASAN
    auto here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
    if (stack_top > here) __asan_unpoison_memory_region(reinterpret_cast<void*>(here), stack_top - here);
#endif
}

namespace {

// The full size, or, under an address-space limit that leaves less than twice that, half of
// the room left (the other half is for the heap), in whole MiB.
std::size_t stack_bytes_for_limits() noexcept {
    rlimit space{};
    if (getrlimit(RLIMIT_AS, &space) != 0 || space.rlim_cur == RLIM_INFINITY) return interpreter_stack_bytes;
    const auto limit = static_cast<std::size_t>(space.rlim_cur);
    const std::size_t mapped = mapped_bytes();
    const std::size_t room = limit > mapped ? limit - mapped : 0;
    const std::size_t mib = std::size_t{1} << 20;
    return std::min(interpreter_stack_bytes, room / 2 / mib * mib);
}
}  // namespace

std::size_t scale_to_stack(std::size_t full_depth) noexcept {
    const std::size_t bytes = chosen_stack_bytes.load(std::memory_order_relaxed);
    if (bytes >= interpreter_stack_bytes) return full_depth;
    // In 64-bit arithmetic: depths and stack sizes are far below 2^32.
    return static_cast<std::size_t>(static_cast<std::uint64_t>(full_depth) * (bytes >> 20) / (interpreter_stack_bytes >> 20));
}

int run_on_big_stack(const std::function<int()>& body) {
    Job job{&body, 1, nullptr};
    std::size_t bytes = stack_bytes_for_limits();
    pthread_t thread;
    bool started = false;
    int failure = 0;
    // A smaller stack when even this one cannot be had (a limit on the threads' mappings
    // rather than on address space), down to the least that still runs scripts.
    for (; bytes >= least_interpreter_stack_bytes && !started; bytes /= 2) {
        pthread_attr_t attr;
        failure = pthread_attr_init(&attr);
        if (failure != 0) break;
        failure = pthread_attr_setstacksize(&attr, bytes);
        if (failure == 0) {
            chosen_stack_bytes.store(bytes, std::memory_order_relaxed);
            failure = pthread_create(&thread, &attr, run_job, &job);
            started = failure == 0;
        }
        pthread_attr_destroy(&attr);
        if (started) break;
    }
    if (!started) {
        // Never a silent fallback to the caller's stack, whose depth would not be the one
        // documented: the run does not start.
        throw std::runtime_error(std::string("cannot reserve the interpreter's stack: ") +
                                 (failure != 0 ? std::strerror(failure) : "the address-space limit leaves too little room"));
    }
    pthread_join(thread, nullptr);
    if (job.error) std::rethrow_exception(job.error);
    return job.result;
}

}  // namespace kovrel
