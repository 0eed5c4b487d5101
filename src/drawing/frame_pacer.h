#pragma once
// Frame pacing for `present`: at most a given number of frames per second, on a fixed
// schedule.
//
// Frame k is due at start + k * period. Waiting for a frame that is due later sleeps until
// then; a frame that comes late keeps the schedule (the next one is due one period after the
// previous one was due, not after it came), so sleeps that overshoot or frames that take
// long do not add up into a slower rate. A frame more than a whole period late starts the
// schedule anew from now, so a stall is not followed by a burst of frames.
#include <chrono>
#include <optional>

namespace kovrel {

// Where the pacer reads the time and sleeps; tests substitute one that only counts.
class FrameClock {
public:
    using Duration = std::chrono::nanoseconds;
    virtual ~FrameClock() = default;
    // Monotonic time since some fixed point.
    virtual Duration now() = 0;
    // Sleeps for about `duration` (positive); may return early.
    virtual void sleep_for(Duration duration) = 0;
};

// The monotonic clock of the system; sleeps return early for a pending interrupt.
FrameClock& system_frame_clock();

class FramePacer {
public:
    // Frames per second; zero, negative or NaN turns pacing off. A rate so high that its
    // period is below a nanosecond paces nothing; one below a frame an hour counts as one.
    void set_rate(double frames_per_second);
    bool pacing() const { return period_.count() > 0; }
    FrameClock::Duration period() const { return period_; }

    // Waits until the next frame is due (returns at once when pacing is off, at the first
    // paced frame, or when an interrupt is pending).
    void wait();

    FrameClock* clock = &system_frame_clock();

private:
    FrameClock::Duration period_{0};
    std::optional<FrameClock::Duration> last_due_;  // when the last paced frame was due
};

}  // namespace kovrel
