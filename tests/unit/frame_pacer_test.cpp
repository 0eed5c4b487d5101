// Frame pacing against a clock that only counts: how long a run of frames takes, how often
// the pacer sleeps, and what bad rates do.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "drawing/frame_pacer.h"

namespace kovrel {
namespace {

using namespace std::chrono_literals;
using Duration = FrameClock::Duration;

// Time moves only when the pacer sleeps (by the asked duration plus `oversleep`, as a busy
// machine's sleeps do) or when the test says a frame took time to draw.
class TestClock final : public FrameClock {
public:
    Duration now() override { return time; }
    void sleep_for(Duration d) override {
        sleeps.push_back(d);
        time += d + oversleep;
    }
    Duration time{1'000'000'000};  // not zero: the schedule must not assume a zero start
    Duration oversleep{0};
    std::vector<Duration> sleeps;
};

// The time from the first frame to the last of `frames` paced frames, each taking `work`
// (frame k taking work_of(k) when given) to draw.
template <class Work>
Duration run_frames(FramePacer& pacer, TestClock& clock, int frames, Work work_of) {
    pacer.clock = &clock;
    Duration first{};
    for (int k = 0; k < frames; ++k) {
        pacer.wait();
        if (k == 0) first = clock.time;
        clock.time += work_of(k);
    }
    return clock.time - first;
}

double seconds(Duration d) { return std::chrono::duration<double>(d).count(); }

TEST(FramePacer, HundredFramesAtFiftyTakeTwoSeconds) {
    // Frame work of 0 to 15 ms, all below the 20 ms period; sleeps that overshoot by 1 ms.
    // A schedule that counted from the moment each frame came would drift to about 2.1 s.
    struct Case { const char* name; Duration oversleep; int work_step_ms; };
    for (const Case& c : {Case{"exact sleeps, no work", 0ms, 0},
                          Case{"exact sleeps, varying work", 0ms, 5},
                          Case{"late sleeps, varying work", 1ms, 5}}) {
        FramePacer pacer;
        TestClock clock;
        clock.oversleep = c.oversleep;
        pacer.set_rate(50);
        const Duration total = run_frames(pacer, clock, 101, [&](int k) {
            return std::chrono::milliseconds((k % 4) * c.work_step_ms);
        });
        // 100 frame intervals of 20 ms after the first frame, plus the last frame's work.
        EXPECT_NEAR(seconds(total), 2.0, 0.02) << c.name;
        EXPECT_LE(clock.sleeps.size(), 100u) << c.name << ": one sleep per frame, no spinning";
    }
}

TEST(FramePacer, SlowFramesAreNotFollowedByABurst) {
    FramePacer pacer;
    TestClock clock;
    pacer.set_rate(50);
    // Ten frames, the fifth taking a whole second: the frames after it keep 20 ms apart.
    std::vector<Duration> shown;
    pacer.clock = &clock;
    for (int k = 0; k < 10; ++k) {
        pacer.wait();
        shown.push_back(clock.time);
        if (k == 4) clock.time += 1s;
    }
    for (int k = 6; k < 10; ++k) EXPECT_EQ(shown[k] - shown[k - 1], 20ms) << "frame " << k;
}

TEST(FramePacer, BadAndExtremeRates) {
    struct Case { const char* name; double rate; bool pacing; Duration period; };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const Case& c : {Case{"zero", 0, false, 0ns}, Case{"negative", -5, false, 0ns},
                          Case{"NaN", nan, false, 0ns},
                          Case{"infinite", std::numeric_limits<double>::infinity(), false, 0ns},
                          Case{"1e300", 1e300, false, 0ns},
                          Case{"1e-300 (one frame an hour)", 1e-300, true, 1h},
                          Case{"60", 60, true, 16'666'666ns}}) {
        FramePacer pacer;
        TestClock clock;
        pacer.set_rate(c.rate);
        EXPECT_EQ(pacer.pacing(), c.pacing) << c.name;
        EXPECT_EQ(pacer.period(), c.period) << c.name;
        run_frames(pacer, clock, 3, [](int) { return 0ns; });
        if (!c.pacing) {
            EXPECT_TRUE(clock.sleeps.empty()) << c.name;
        }
    }
}

TEST(FramePacer, SettingTheSameRateEveryFrameKeepsPacing) {
    FramePacer pacer;
    TestClock clock;
    pacer.clock = &clock;
    Duration first{};
    for (int k = 0; k < 11; ++k) {
        pacer.set_rate(10);  // a script calling frame_rate(10) inside its loop
        pacer.wait();
        if (k == 0) first = clock.time;
    }
    EXPECT_EQ(clock.time - first, 1s);
}

TEST(FramePacer, TurningPacingOffStopsWaiting) {
    FramePacer pacer;
    TestClock clock;
    pacer.set_rate(10);
    run_frames(pacer, clock, 3, [](int) { return 0ns; });
    const std::size_t sleeps = clock.sleeps.size();
    pacer.set_rate(0);
    run_frames(pacer, clock, 20, [](int) { return 0ns; });
    EXPECT_EQ(clock.sleeps.size(), sleeps);
}

TEST(FramePacer, LongFramesSleepInSlices) {
    // One frame every two seconds: the wait is cut into sleeps of at most 100 ms, so an
    // interrupt in the interactive loop is seen within one of them.
    FramePacer pacer;
    TestClock clock;
    pacer.set_rate(0.5);
    const Duration total = run_frames(pacer, clock, 2, [](int) { return 0ns; });
    EXPECT_EQ(total, 2s);
    EXPECT_EQ(clock.sleeps.size(), 20u);
    for (Duration d : clock.sleeps) EXPECT_LE(d, 100ms);
}

}  // namespace
}  // namespace kovrel
