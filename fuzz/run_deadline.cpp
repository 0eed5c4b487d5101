/*
 * One detached thread sleeps on a condition variable while the fuzzing thread sets and clears a
 * shared deadline under the same mutex. Each change wakes the thread, which then waits afresh for
 * whatever deadline now stands.
 */
#include "run_deadline.h"

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "support/interrupt.h"

namespace kovrel::fuzzing {

namespace {

using Clock = std::chrono::steady_clock;

struct Watch {
    std::mutex mutex;
    std::condition_variable changed;
    std::optional<Clock::time_point> deadline;
};

// Never destroyed: the watchdog is still waiting on it when the process exits, and
// destroying a condition variable with a waiter blocks for ever.
Watch& watch_state() {
    static Watch* const state = new Watch;
    return *state;
}

[[noreturn]] void watch() {
    Watch& w = watch_state();
    std::unique_lock lock(w.mutex);
    for (;;) {
        // The wait releases the mutex, so the deadline may have been cleared or moved by the time
        // it returns; hence the second look before firing.
        if (!w.deadline) {
            w.changed.wait(lock);
        } else if (w.changed.wait_until(lock, *w.deadline) == std::cv_status::timeout && w.deadline &&
                   Clock::now() >= *w.deadline) {
            interrupt_requested.store(true);
            w.deadline.reset();
        }
    }
}

void ensure_watchdog() {
    static std::once_flag started;
    std::call_once(started, [] { std::thread(watch).detach(); });
}

}  // namespace

void start_deadline(std::chrono::milliseconds limit) {
    ensure_watchdog();
    Watch& w = watch_state();
    std::lock_guard lock(w.mutex);
    interrupt_requested.store(false);
    w.deadline = Clock::now() + limit;
    w.changed.notify_one();
}

void stop_deadline() {
    Watch& w = watch_state();
    std::lock_guard lock(w.mutex);
    w.deadline.reset();
    // Cleared under the mutex the watchdog holds when it fires, so a late interrupt cannot leak
    // into the next input.
    interrupt_requested.store(false);
    w.changed.notify_one();
}

}  // namespace kovrel::fuzzing
