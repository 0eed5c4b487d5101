#include "support/stack_guard.h"

#include <pthread.h>
#include <sys/resource.h>

#include <cstdint>
#include <exception>

#include "support/fatal.h"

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

void* run_job(void* raw) {
    auto* job = static_cast<Job*>(raw);
    stack_top = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
    detail::stack_floor = floor_below_here(interpreter_stack_bytes - safety_margin);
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

int run_on_big_stack(const std::function<int()>& body) {
    Job job{&body, 1, nullptr};
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0) return body();
    pthread_t thread;
    bool started = pthread_attr_setstacksize(&attr, interpreter_stack_bytes) == 0 &&
                   pthread_create(&thread, &attr, run_job, &job) == 0;
    pthread_attr_destroy(&attr);
    if (!started) return body();
    pthread_join(thread, nullptr);
    if (job.error) std::rethrow_exception(job.error);
    return job.result;
}

}  // namespace kovrel
