#include "drawing/frame_pacer.h"

#include <time.h>

#include <algorithm>
#include <cmath>

#include "support/interrupt.h"

namespace kovrel {

namespace {

using Duration = FrameClock::Duration;

// The longest single sleep: a pending Ctrl-C in the interactive loop is noticed within it
// even when the thread has the signal blocked and the sleep is not cut short.
constexpr Duration longest_sleep = std::chrono::milliseconds(100);
constexpr Duration longest_period = std::chrono::hours(1);

class SystemFrameClock final : public FrameClock {
public:
    Duration now() override {
        return std::chrono::duration_cast<Duration>(
            std::chrono::steady_clock::now().time_since_epoch());
    }
    void sleep_for(Duration duration) override {
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(duration);
        const timespec request{static_cast<time_t>(seconds.count()),
                               static_cast<long>((duration - seconds).count())};
        // An early return (a signal) is fine: the pacer looks at the clock again.
        nanosleep(&request, nullptr);
    }
};

}  // namespace

FrameClock& system_frame_clock() {
    static SystemFrameClock clock;
    return clock;
}

void FramePacer::set_rate(double frames_per_second) {
    if (!(frames_per_second > 0)) {  // also NaN
        period_ = Duration{0};
        last_due_.reset();
        return;
    }
    // Computed in double: 1e9 / a tiny rate overflows every integer type.
    const double nanoseconds = std::min(1e9 / frames_per_second,
                                        static_cast<double>(longest_period.count()));
    period_ = Duration{static_cast<Duration::rep>(nanoseconds)};
    // A changed rate keeps the schedule's last frame: calling frame_rate every frame with
    // the same number must not restart pacing each time.
    if (period_.count() == 0) last_due_.reset();
}

void FramePacer::wait() {
    if (!pacing()) return;
    Duration now = clock->now();
    if (!last_due_ || now - *last_due_ >= 2 * period_) {
        last_due_ = now;  // first paced frame, or more than a period late: start anew
        return;
    }
    const Duration due = *last_due_ + period_;
    while (now < due && !interrupt_requested.load(std::memory_order_relaxed)) {
        clock->sleep_for(std::min(due - now, longest_sleep));
        now = clock->now();
    }
    last_due_ = due;
}

}  // namespace kovrel
